/*
 * Checks a store in memory through its public calls: how a seed is normalised, numbered and
 * sorted, how lists filter and page, how slugs are looked up, and how categories and badges are
 * collected. Reads go through a snapshot, while update, create and remove publish a new state that
 * later snapshots return. The tests therefore take a fresh snapshot after a write, and hold on to
 * an old one to show that it stays as it was. The last test runs readers on several threads
 * against one writer.
 */
#include "store/memory_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "content/content_query.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"

namespace vemra {
namespace {

using ::testing::ElementsAre;
using namespace vemra::testing;

// Newest first as listed; the seed itself is given in another order to show the sort.
std::vector<Content> smallSeed() {
  // The hours set the listed order, from alpha at 10 down to Theta-Cap at 3, while the position
  // here sets the id. Odd case, stray spaces, an unknown status and a category that is no slug are
  // deliberate: the tests below expect their normalised forms, so a change here shifts many
  // expected lists.
  return {
      article({.slug = "zeta",
               .category = "linux",
               .status = "weird",
               .badges = {"go", "cli", "docker"},
               .updatedHours = 5}),
      article({.slug = "alpha",
               .category = "Linux",
               .status = "PUBLISHED",
               .badges = {"go", "cli"},
               .updatedHours = 10,
               .author = "zadu"}),
      article({.slug = "beta", .category = "devops", .badges = {"cli"}, .updatedHours = 9}),
      article({.slug = "gamma", .category = "linux", .status = "review", .updatedHours = 8}),
      article({.slug = "delta",
               .category = "  Go ",
               .status = "published",
               .badges = {"go"},
               .updatedHours = 7}),
      article({.slug = "epsilon",
               .category = "bad cat",
               .status = "archived",
               .badges = {"CLI", " Docker "},
               .updatedHours = 6}),
      article({.slug = "eta", .category = "devops", .status = "published", .updatedHours = 4}),
      article({.slug = "Theta-Cap", .category = "linux", .status = "published", .updatedHours = 3}),
  };
}

// Returns null after a reported failure, because a fatal gtest assertion cannot be used in a
// function that returns a value. Callers assert the pointer themselves.
std::shared_ptr<MemoryStore> newStore(std::vector<Content> seed) {
  auto store = openMemoryStore(std::move(seed), "");
  EXPECT_TRUE(store.has_value()) << (store ? "" : store.error().message);
  return store ? *store : nullptr;
}

std::vector<std::string> listed(const MemoryStore& store, std::int64_t limit, std::int64_t offset,
                                std::string_view category = "", std::string_view status = "",
                                std::vector<std::string> badges = {}) {
  // The qualified name is needed: a plain listed would find this function instead of the shared
  // helper.
  auto page = vemra::testing::listed(store, limit, offset, category, status, badges);
  EXPECT_TRUE(page.has_value());
  return page ? slugsOf(*page) : std::vector<std::string>{};
}

TEST(MemoryStoreBuild, SeedIsNumberedNormalisedAndSorted) {
  auto store = newStore(smallSeed());
  ASSERT_TRUE(store);
  auto all = vemra::testing::listed(*store, 20, 0, "", "", {});
  ASSERT_TRUE(all.has_value());
  EXPECT_THAT(slugsOf(*all), ElementsAre("alpha", "beta", "gamma", "delta", "epsilon", "zeta",
                                         "eta", "Theta-Cap"));
  const Content& alpha = (*all)[0];
  EXPECT_EQ(alpha.id, 2u);  // its seed position
  EXPECT_EQ(alpha.status, "published");
  EXPECT_TRUE(alpha.published);
  EXPECT_EQ(alpha.category, "linux");
  EXPECT_EQ(alpha.author, "zadu");
  const Content& epsilon = (*all)[4];
  // "bad cat" is no slug, so the category is dropped and the article kept.
  EXPECT_EQ(epsilon.category, "");
  // Badges are trimmed, lowercased and sorted: "CLI" and " Docker " come out as cli and docker.
  EXPECT_THAT(epsilon.badges.value(), ElementsAre("cli", "docker"));
  const Content& zeta = (*all)[5];
  EXPECT_EQ(zeta.id, 1u);
  // An unknown status, here "weird", falls back to draft.
  EXPECT_EQ(zeta.status, "draft");
  EXPECT_FALSE(zeta.published);
  EXPECT_THAT(zeta.badges.value(), ElementsAre("cli", "docker", "go"));
}

TEST(MemoryStoreBuild, ZeroTimesAreStampedAndEmptySeedRefused) {
  Content undated = article({.slug = "undated"});
  undated.createdAt = Time();
  undated.updatedAt = Time();
  Content created = article({.slug = "created-only"});
  created.updatedAt = Time();
  // The clock is read on both sides of the build, so the stamped time can be checked without
  // knowing it exactly.
  const Time before = Time::now();
  auto store = newStore({undated, created, article({.slug = "dated"})});
  const Time after = Time::now();
  ASSERT_TRUE(store);

  auto got = findArticle(*store->snapshot(), "undated");
  ASSERT_TRUE(got.has_value());
  EXPECT_GE(got->createdAt, before);
  EXPECT_LE(got->createdAt, after);
  // Both missing times get the same stamp, not two separate readings of the clock.
  EXPECT_EQ(got->updatedAt, got->createdAt);
  // The stamp is newer than the fixture's times, so the undated article leads the list.
  EXPECT_EQ(listed(*store, 1, 0), std::vector<std::string>{"undated"});
  auto createdOnly = findArticle(*store->snapshot(), "created-only");
  ASSERT_TRUE(createdOnly.has_value());
  // With a creation time present, the missing update time is not taken from the clock.
  EXPECT_EQ(createdOnly->updatedAt, hoursAfter(-24));

  auto none = openMemoryStore({}, "");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message, "no seed content available");
}

TEST(MemoryStoreList, FiltersAndPagesInStoreOrder) {
  auto store = newStore(smallSeed());
  ASSERT_TRUE(store);
  // The filter drops this badge of 101 characters instead of matching nothing: "go" with it finds
  // the same three articles as "go" alone.
  const std::string longBadge(101, 'x');
  using Slugs = std::vector<std::string>;
  // Inputs that look alike differ here. An empty status sets no filter, but one of spaces matches
  // nothing, and an unknown one selects drafts. A malformed category is ignored, while a
  // well-formed one that no article has gives an empty page. Several badges must all be present,
  // so "go" with "cli" leaves out delta, which has "go" alone. A negative offset counts as 0.
  const struct {
    std::int64_t limit, offset;
    std::string category, status;
    std::vector<std::string> badges;
    Slugs want;
  } cases[] = {
      {2, 0, "", "", {}, {"alpha", "beta"}},
      {2, 2, "", "", {}, {"gamma", "delta"}},
      {3, 7, "", "", {}, {"Theta-Cap"}},
      {5, 8, "", "", {}, {}},
      {5, 1000, "", "", {}, {}},
      {2, -5, "", "", {}, {"alpha", "beta"}},
      {20, 0, " LINUX ", "", {}, {"alpha", "gamma", "zeta", "Theta-Cap"}},
      {2, 1, "linux", "", {}, {"gamma", "zeta"}},             // the offset counts matches only
      {3, 0, "dev ops", "", {}, {"alpha", "beta", "gamma"}},  // not a slug: no filter
      {20, 0, "go", "", {}, {"delta"}},
      {20, 0, "docs", "", {}, {}},
      {20, 0, "", "PUBLISHED", {}, {"alpha", "delta", "eta", "Theta-Cap"}},
      {20, 0, "", " Review\n", {}, {"gamma"}},
      {20, 0, "", "bogus", {}, {"beta", "zeta"}},  // unknown status filters for draft
      {20, 0, "", "   ", {}, {}},
      {20, 0, "", "", {" CLI"}, {"alpha", "beta", "epsilon", "zeta"}},
      {20, 0, "", "", {"go", "cli"}, {"alpha", "zeta"}},
      {20, 0, "", "", {"go", longBadge}, {"alpha", "delta", "zeta"}},
      {20,
       0,
       "",
       "",
       {"", "  "},
       {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "Theta-Cap"}},
      {20, 0, "linux", "published", {"go"}, {"alpha"}},
      {20, 0, "devops", "", {"docker"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listed(*store, c.limit, c.offset, c.category, c.status, c.badges), c.want)
        << "limit " << c.limit << " offset " << c.offset << " category '" << c.category
        << "' status '" << c.status << "'";
  }
}

TEST(MemoryStoreList, ClampsTheLimitAndSlicesConsecutively) {
  std::vector<Content> seed;
  // The hour grows with i, so a149 is the newest and is listed first. With 150 articles, a page of
  // 100 shows the clamp and not the end of the data.
  for (int i = 0; i < 150; ++i) {
    seed.push_back(article({.slug = "a" + std::to_string(i), .updatedHours = i}));
  }
  auto store = newStore(std::move(seed));
  ASSERT_TRUE(store);
  // Zero and negative limits become 20, and anything above 100 becomes 100.
  const struct {
    std::int64_t limit;
    std::size_t want;
  } cases[] = {{0, 20}, {-3, 20}, {1, 1}, {99, 99}, {100, 100}, {101, 100}, {100000, 100}};
  for (const auto& c : cases) EXPECT_EQ(listed(*store, c.limit, 0).size(), c.want) << c.limit;

  std::vector<std::string> joined;
  // Offsets 0, 40, 80 and 120 give pages of 40, 40, 40 and 30, so a gap or an overlap between
  // pages shows up in the count or in the order below.
  for (std::int64_t offset = 0; offset < 160; offset += 40) {
    for (std::string& slug : listed(*store, 40, offset)) joined.push_back(std::move(slug));
  }
  ASSERT_EQ(joined.size(), 150u);
  for (std::size_t i = 0; i < joined.size(); ++i) {
    EXPECT_EQ(joined[i], "a" + std::to_string(149 - i));
  }
}

TEST(MemoryStoreGet, NormalisesTheSlugAndFindsExactStoredSlugs) {
  auto store = newStore(smallSeed());
  ASSERT_TRUE(store);
  // Lookup normalises what the caller passes, not what is stored. A malformed slug and a
  // well-formed one that finds nothing answer with different errors, so both messages are pinned.
  const struct {
    std::string slug;
    std::string wantSlug;  // empty: an error is expected
    std::string wantError;
  } cases[] = {
      {"alpha", "alpha", ""},
      {"  ALPHA\t", "alpha", ""},
      {"Theta-Cap", "", "content not found"},  // stored with a capital: never reachable
      {"theta-cap", "", "content not found"},
      {"nope", "", "content not found"},
      {"", "", "invalid slug"},
      {"bad slug", "", "invalid slug"},
      {std::string(201, 'a'), "", "invalid slug"},
  };
  for (const auto& c : cases) {
    auto got = findArticle(*store->snapshot(), c.slug);
    if (c.wantError.empty()) {
      ASSERT_TRUE(got.has_value()) << c.slug;
      EXPECT_EQ(got->slug, c.wantSlug);
    } else {
      ASSERT_FALSE(got.has_value()) << c.slug;
      EXPECT_EQ(got.error().message, c.wantError);
    }
  }
}

TEST(MemoryStoreCategories, SeededInOrderOfFirstAppearance) {
  auto store = newStore(smallSeed());
  ASSERT_TRUE(store);
  auto categories = vemra::testing::listedCategories(*store);
  ASSERT_TRUE(categories.has_value());
  std::vector<std::string> rows;
  for (const Category& c : *categories) {
    rows.push_back(std::to_string(c.id) + " " + c.slug + " " + c.name);
  }
  // "linux" and "Linux" share one row, and epsilon's malformed category adds none. The name is a
  // display form of its own: devops becomes DevOps, not merely a capitalised slug.
  EXPECT_THAT(rows, ElementsAre("1 linux Linux", "2 devops DevOps", "3 go Go"));
}

std::vector<std::string> badgeRows(const MemoryStore& store) {
  auto badges = vemra::testing::listedBadges(store);
  EXPECT_TRUE(badges.has_value());
  std::vector<std::string> rows;
  if (badges) {
    // The id is part of each row so that the tests also pin the numbering.
    for (const Badge& b : *badges) rows.push_back(std::to_string(b.id) + " " + b.name);
  }
  return rows;
}

// Starts from a copy of the stored article, so everything but the badges stays as it was. Passing
// {} sets an empty list, not a missing one. A slug that is not found makes value() throw.
Content edit(const MemoryStore& store, std::string_view slug, std::vector<std::string> badges) {
  Content c = findArticle(*store.snapshot(), slug).value();
  c.badges = std::move(badges);
  return c;
}

TEST(MemoryStoreBadges, KnownBadgesStayAndNewOnesJoin) {
  auto store = newStore(smallSeed());
  ASSERT_TRUE(store);
  EXPECT_THAT(badgeRows(*store), ElementsAre("1 cli", "2 docker", "3 go"));
  // Remove docker from both articles that carry it: it was known at construction and stays.
  ASSERT_TRUE(store->update(edit(*store, "zeta", {"go"}), {}, nullptr).has_value());
  ASSERT_TRUE(store->update(edit(*store, "epsilon", {}), {}, nullptr).has_value());
  EXPECT_THAT(badgeRows(*store), ElementsAre("1 cli", "2 docker", "3 go"));
  ASSERT_TRUE(store->update(edit(*store, "gamma", {"Ansible", "zsh"}), {}, nullptr).has_value());
  // Ids follow the alphabetical position, so they shift when a badge joins: cli was 1 and is now
  // 2. A badge id is therefore no lasting key.
  EXPECT_THAT(badgeRows(*store), ElementsAre("1 ansible", "2 cli", "3 docker", "4 go", "5 zsh"));
}

// Every accepted write publishes a state of a greater version; a refusal publishes none.
TEST(MemoryStoreVersions, EachPublishedStateIsNewerThanTheLast) {
  // The author matters: the updates below are accepted for zadu and refused for tux.
  auto built = openMemoryStore({article({.slug = "alpha", .author = "zadu"})}, "");
  ASSERT_TRUE(built) << built.error().message;
  MemoryStore& store = **built;
  const auto first = store.snapshot();
  EXPECT_EQ(first->version(), 1u);

  Content changed = findArticle(*first, "alpha").value();
  changed.title = "Alpha 2";
  ASSERT_TRUE(store.update(changed, "zadu", nullptr));
  const auto second = store.snapshot();
  EXPECT_EQ(second->version(), 2u);
  EXPECT_EQ(first->find("alpha")->title, "Title of alpha");  // a snapshot never changes

  EXPECT_FALSE(store.update(changed, "tux", nullptr));
  EXPECT_FALSE(store.remove("missing", "", nullptr));
  // Compares the handles, not the contents: after two refusals the store still hands out the very
  // same state.
  EXPECT_EQ(store.snapshot(), second);

  Content added = article({.slug = "beta"});
  ASSERT_TRUE(store.create(added, "tux"));
  ASSERT_TRUE(store.remove("alpha", "zadu", nullptr));
  // The create made version 3 and the remove version 4, so the refusals used up no number.
  EXPECT_EQ(store.snapshot()->version(), 4u);
}

TEST(MemoryStoreCopies, ChangingWhatLeavesTheStoreChangesNothingInIt) {
  auto store = newStore(smallSeed());
  ASSERT_TRUE(store);
  auto page = vemra::testing::listed(*store, 20, 0, "", "", {});
  ASSERT_TRUE(page.has_value());
  (*page)[0].title = "changed";
  (*page)[0].badges->push_back("added");
  // The page and the single lookup are separate ways out of the store, so a copy from each is
  // altered.
  auto got = findArticle(*store->snapshot(), "alpha");
  ASSERT_TRUE(got.has_value());
  got->badges->clear();
  got->slug = "other";

  auto again = findArticle(*store->snapshot(), "alpha");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->title, "Title of alpha");
  EXPECT_THAT(again->badges.value(), ElementsAre("cli", "go"));
  // An article without badges leaves the store with no list at all.
  EXPECT_FALSE(findArticle(*store->snapshot(), "gamma")->badges.has_value());
}

// Readers must never see a half-applied update: every page holds every article once, in store
// order, and each article's title and body come from the same revision.
TEST(MemoryStoreConcurrency, ReadersSeeConsistentStateWhileUpdatesRun) {
  auto store = newStore(smallSeed());
  ASSERT_TRUE(store);
  // The slugs are collected as seeded, capitals included, because the store lists Theta-Cap
  // unchanged. All eight fit into the readers' page of 20.
  std::set<std::string> everySlug;
  for (const Content& c : smallSeed()) everySlug.insert(c.slug);
  std::atomic<bool> done = false;
  std::atomic<int> faults = 0;
  std::atomic<long> reads = 0;

  // An article never updated keeps its seeded title. Otherwise the number after "rev " must match
  // the body: "rev 7" goes with "body 7", and "rev 7" with "body 6" would be a mixture of two
  // updates.
  auto consistent = [](const Content& c) {
    if (c.title.rfind("rev ", 0) != 0) return c.title == "Title of " + c.slug;
    return c.body == "body " + c.title.substr(4);
  };
  std::vector<std::thread> readers;
  for (int r = 0; r < 6; ++r) {
    // The readers use the locals by reference, so they must be joined before the test returns.
    // They count faults in an atomic, and the main thread asserts the total once.
    readers.emplace_back([&] {
      while (!done.load()) {
        auto page = vemra::testing::listed(*store, 20, 0, "", "", {});
        std::set<std::string> seen;
        for (std::size_t i = 0; i < page->size(); ++i) {
          const Content& c = (*page)[i];
          seen.insert(c.slug);
          if (!consistent(c)) ++faults;
          // A newer article after an older one means that the page was not in store order.
          if (i > 0 && (*page)[i - 1].updatedAt < c.updatedAt) ++faults;
        }
        if (seen != everySlug) ++faults;
        // This read may see a later state than the page did, so it is judged on its own and not
        // compared with the page.
        auto got = findArticle(*store->snapshot(), "gamma");
        if (!got || !consistent(*got)) ++faults;
        // The seed's cli, docker and go stay known whatever the writer does, so three is the floor
        // while the writer's badges join.
        if (vemra::testing::listedBadges(*store)->size() < 3) ++faults;
        ++reads;
      }
    });
  }
  const char* targets[] = {"gamma", "eta", "beta"};
  int failedUpdates = 0;
  for (int i = 0; i < 300; ++i) {
    // Reading and then updating is sound here because this loop is the one writer, so no update is
    // expected to fail.
    Content c = findArticle(*store->snapshot(), targets[i % 3]).value();
    c.title = "rev " + std::to_string(i);
    c.body = "body " + std::to_string(i);
    // Seven badges over three articles keep the badge lists changing along with the text.
    c.badges = std::vector<std::string>{"b" + std::to_string(i % 7)};
    if (!store->update(c, {}, nullptr)) ++failedUpdates;
  }
  // The readers loop until this is set, so it must come before the joins.
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(failedUpdates, 0);
  EXPECT_EQ(faults.load(), 0);
  // Without a single read, zero faults would prove nothing.
  EXPECT_GT(reads.load(), 0);
  // The last round is i = 299, and 299 % 3 = 2 selects beta.
  EXPECT_EQ(findArticle(*store->snapshot(), "beta")->title, "rev 299");
}

}  // namespace
}  // namespace vemra
