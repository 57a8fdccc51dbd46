// Many threads at once against one store, in-process: readers of lists and articles, demo
// sign-ins and session checks, and editors through the root handler and through the store API,
// with and without a content file. Afterwards the store must be in store order and hold the last
// accepted update of every article, the history must hold exactly the accepted updates in the
// order they were accepted, the file must load into the same articles, and every issued token
// must still identify its user. Then readers racing editors whose updates share file writes:
// never an older article after a newer one, and every answer the encoding of a state the store
// really held.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "auth/demo_auth.hpp"
#include "auth/sso_verifier.hpp"
#include "content/content_file.hpp"
#include "content/content_json.hpp"
#include "content/content_query.hpp"
#include "content/seed.hpp"
#include "reliability/server_harness.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"
#include "web/app.hpp"
#include "web/content_cache.hpp"
#include "web/web_fixture.hpp"

namespace vemra::testing {
namespace {

constexpr std::size_t kArticles = 60;
constexpr int kEditsPerEditor = 12;
// Per sign-in loop; the two loops together stay well within what the registry keeps.
constexpr std::size_t kSignInsPerLoop = 2'000;
static_assert(2 * kSignInsPerLoop < kMostSessions);
const std::map<std::string, std::string> kPasswords = {
    {"zadu", "zadu-pw"}, {"tux", "tux-pw"}, {"gopher", "gopher-pw"}};

// Whether a comes before b in store order: newer update, then newer creation, then higher id.
bool storeOrder(const Content& a, const Content& b) {
  if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
  if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
  return a.id > b.id;
}

// Everything of an article but its id, which a load from the file reassigns.
std::string withoutId(Content c) {
  c.id = 0;
  std::string out;
  json::Writer w(out);
  writeContent(w, c);
  return out;
}

// The articles of a list reply, or nothing when it does not decode.
std::optional<std::vector<Content>> itemsOf(const std::string& body) {
  const auto value = json::parseFirst(body);
  if (!value || value->kind != json::Kind::Object) return std::nullopt;
  std::vector<Content> items;
  for (const json::Member& member : value->members) {
    if (member.key != "items") continue;
    for (const json::Value& element : member.value.elements) {
      if (!readContent(element, items.emplace_back())) return std::nullopt;
    }
  }
  return items;
}

// What the threads saw go wrong; read after they have ended.
class Problems {
 public:
  void add(std::string what) {
    const std::lock_guard lock(mu_);
    if (list_.size() < 20) list_.push_back(std::move(what));
    ++count_;
  }
  int count() const { return count_; }
  std::string text() const {
    std::string out;
    for (const auto& p : list_) out += p + "\n";
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> list_;
  int count_ = 0;
};

// The updates a thread had accepted, in its order: slug and title.
using Accepted = std::vector<std::pair<std::string, std::string>>;

class StoreUnderLoad : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::vector<Content> seed = seedCatalogue();
    seed.resize(kArticles);
    if (GetParam()) file = (dir.path() / "data" / "content.json").string();
    auto built = openMemoryStore(seed, file);
    ASSERT_TRUE(built) << built.error().message;
    store = *built;
    demo = std::make_shared<DemoAuth>(kPasswords);
    root = std::make_unique<App>(AppParts{.store = store,
                                          .answers = testing_web::cachedAnswers(store),
                                          .sso = std::make_shared<SSOTokenVerifier>(
                                              SSOTokenVerifier("X-SSO-Token", "sso-secret", "")),
                                          .demo = demo,
                                          // Every article read over HTTP, drafts included.
                                          .draftsPublic = true},
                                 "http://localhost:5173");
    // Each editor owns some articles of its author; no article has two editors, so the order of
    // an article's updates is its editor's order.
    const auto all = vemra::testing::listed(*store, 100, 0, "", "", {});
    ASSERT_TRUE(all);
    for (const Content& c : *all) {
      auto& mine = byAuthor[c.author];
      (mine.size() % 2 == 0 ? httpOwned : apiOwned)[c.author].push_back(c.slug);
      mine.push_back(c.slug);
      original[c.slug] = c.title;
    }
  }

  http::Response serve(std::string_view method, const std::string& path,
                       const testing_web::Fields& fields = {}, std::string body = {},
                       std::string query = {}) const {
    return testing_web::serve(
        *root, testing_web::request(method, path, std::move(query), fields, std::move(body)));
  }

  std::string signIn(const std::string& user, const std::string& password) const {
    static const std::regex token(R"re("token":"([0-9a-f]{48})")re");
    const auto w = serve("POST", "/api/auth/sudo", {},
                         R"({"username":")" + user + R"(","password":")" + password + "\"}");
    std::smatch m;
    return std::regex_search(w.body(), m, token) ? m[1].str() : "";
  }

  // An editor signed in as `user`, editing its share of the user's articles over HTTP; now and
  // then it also tries another author's article and a blank title, which must change nothing.
  void httpEditor(const std::string& user, const std::string& other, Accepted& accepted) {
    const std::string token = signIn(user, kPasswords.at(user));
    if (token.empty()) return problems.add(user + ": sign-in failed");
    const testing_web::Fields auth = {{"Authorization", "Bearer " + token}};
    const auto& mine = httpOwned.at(user);
    for (int i = 0; i < kEditsPerEditor; ++i) {
      const std::string& slug = mine[static_cast<std::size_t>(i) % mine.size()];
      const std::string title = "http-" + user + "-" + std::to_string(i);
      const std::string status = i % 2 == 0 ? "published" : "draft";
      const auto w = serve("PUT", "/api/content/" + slug, auth,
                           R"({"title":")" + title + R"(","body":"b","status":")" + status +
                               R"(","badges":[")" + user + "\"]}");
      if (w.result_int() == 200) {
        accepted.emplace_back(slug, title);
      } else {
        problems.add(user + " PUT " + slug + ": " + w.body());
      }
      if (i % 4 != 0) continue;
      const auto refused = serve("PUT", "/api/content/" + byAuthor.at(other).front(), auth,
                                 R"({"title":"stolen","body":"b"})");
      if (refused.body() != "{\"error\":\"you can only edit your own content\"}\n") {
        problems.add(user + " edited " + other + "'s article: " + refused.body());
      }
      const auto blank = serve("PUT", "/api/content/" + slug, auth, R"({"title":" ","body":"b"})");
      if (blank.body() != "{\"error\":\"invalid content\"}\n") {
        problems.add(user + " saved a blank title: " + blank.body());
      }
    }
  }

  // Edits the other share of every author's articles through the store itself, alternating
  // the update without owner rule and the one under it.
  void apiEditor(Accepted& accepted) {
    int i = 0;
    for (const auto& [author, slugs] : apiOwned) {
      for (const std::string& slug : slugs) {
        if (i >= 2 * kEditsPerEditor) return;
        Content c;
        c.slug = slug;
        c.title = "api-" + std::to_string(i);
        c.body = "body";
        c.status = "review";
        const auto saved =
            i % 2 == 0 ? store->update(c, {}, nullptr) : store->update(c, author, nullptr);
        if (saved) {
          accepted.emplace_back(slug, c.title);
        } else {
          problems.add("store update of " + slug + ": " + saved.error().message);
        }
        c.title = "wrong-owner";
        if (store->update(c, "mallory", nullptr)) problems.add("mallory edited " + slug);
        ++i;
      }
    }
  }

  // Every article once, in store order.
  bool wholeAndOrdered(const std::vector<Content>& items) const {
    std::set<std::string> slugs;
    for (const Content& c : items) slugs.insert(c.slug);
    return items.size() == kArticles && slugs.size() == kArticles &&
           std::is_sorted(items.begin(), items.end(), storeOrder);
  }

  // Lists and single articles, over HTTP and from the store, until the editors are done.
  void reader(int seed) {
    for (std::size_t round = 0; !editorsDone.load(); ++round) {
      // Every list, over HTTP as from the store, is a whole, ordered snapshot.
      const auto list = serve("GET", "/api/content", {}, {}, "limit=100");
      const auto page = itemsOf(list.body());
      if (list.result_int() != 200 || !page || !wholeAndOrdered(*page)) {
        problems.add("list over HTTP: " + list.body().substr(0, 200));
      }
      const std::string& slug =
          std::next(original.begin(), static_cast<long>((round * 7 + seed) % kArticles))->first;
      if (serve("GET", "/api/content/" + slug).result_int() != 200) problems.add("get " + slug);
      for (const char* path : {"/api/content/categories", "/api/content/badges"}) {
        if (serve("GET", path).result_int() != 200) problems.add(std::string("get ") + path);
      }
      const auto snapshot = vemra::testing::listed(*store, 100, 0, "", "", {});
      if (!snapshot || !wholeAndOrdered(*snapshot)) problems.add("store list");
    }
  }

  // Signs in and asks who it is, over and over, until the editors are done; keeps every token.
  // The registry keeps only its newest kMostSessions sessions, so after kSignInsPerLoop sign-ins
  // the loop goes on asking about the tokens it holds, each of which must stay live.
  void signInLoop(int seed, std::vector<std::pair<std::string, std::string>>& tokens) {
    static const char* users[] = {"zadu", "tux", "gopher"};
    for (std::size_t round = 0; !editorsDone.load() || round < 3; ++round) {
      if (tokens.size() == kSignInsPerLoop) {
        const auto& [user, token] = tokens[round % tokens.size()];
        expectSession(user, token);
        continue;
      }
      const std::string user = users[(round + static_cast<std::size_t>(seed)) % 3];
      const std::string token = signIn(user, kPasswords.at(user));
      if (token.empty()) {
        problems.add("sign-in of " + user + " failed");
        continue;
      }
      tokens.emplace_back(user, token);
      expectSession(user, token);
      // A few wrong passwords only: five within a minute would make the account wait.
      if (round < 3 && !signIn(user, "wrong").empty()) {
        problems.add("a wrong password signed " + user + " in");
      }
    }
  }

  void expectSession(const std::string& user, const std::string& token) {
    const auto session = serve("GET", "/api/auth/session", {{"Authorization", "Bearer " + token}});
    if (session.body() != R"({"authenticated":true,"canEdit":true,"username":")" + user +
                              R"(","role":"author"})" + "\n") {
      problems.add("session of " + user + ": " + session.body());
    }
  }

  TempDir dir;
  std::string file;
  std::shared_ptr<MemoryStore> store;
  std::shared_ptr<DemoAuth> demo;
  std::unique_ptr<http::RequestHandler> root;
  std::map<std::string, std::vector<std::string>> byAuthor, httpOwned, apiOwned;
  std::map<std::string, std::string> original;  // slug to title before the run
  std::atomic<bool> editorsDone{false};
  Problems problems;
};

TEST_P(StoreUnderLoad, LosesNoUpdateAndEveryTokenWorks) {
  std::vector<Accepted> accepted(4);
  std::vector<std::vector<std::pair<std::string, std::string>>> tokens(2);
  {
    std::thread readers[] = {std::thread([&] { reader(0); }), std::thread([&] { reader(3); }),
                             std::thread([&] { signInLoop(0, tokens[0]); }),
                             std::thread([&] { signInLoop(1, tokens[1]); })};
    std::thread editors[] = {std::thread([&] { httpEditor("zadu", "tux", accepted[0]); }),
                             std::thread([&] { httpEditor("tux", "gopher", accepted[1]); }),
                             std::thread([&] { httpEditor("gopher", "zadu", accepted[2]); }),
                             std::thread([&] { apiEditor(accepted[3]); })};
    for (auto& t : editors) t.join();
    editorsDone = true;
    for (auto& t : readers) t.join();
  }
  EXPECT_EQ(problems.count(), 0) << problems.text();

  // What each article's history must be: its accepted updates in its editor's order.
  std::map<std::string, std::vector<std::string>> expected;
  std::size_t total = 0;
  for (const Accepted& list : accepted) {
    for (const auto& [slug, title] : list) expected[slug].push_back(title);
    total += list.size();
  }
  EXPECT_EQ(total, 3u * kEditsPerEditor + 2u * kEditsPerEditor);

  const auto items = vemra::testing::listed(*store, 100, 0, "", "", {});
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), kArticles);
  EXPECT_TRUE(std::is_sorted(items->begin(), items->end(), storeOrder));
  for (const Content& c : *items) {
    const auto edits = expected.find(c.slug);
    EXPECT_EQ(c.title, edits == expected.end() ? original.at(c.slug) : edits->second.back())
        << c.slug;
    // Readers over HTTP see the same article, byte for byte.
    std::string json;
    json::Writer w(json);
    writeContent(w, c);
    EXPECT_EQ(serve("GET", "/api/content/" + c.slug).body(), json + "\n");
  }

  for (const auto& list : tokens) {
    for (const auto& [user, token] : list) {
      EXPECT_EQ(demo->authenticated(token), user);
      EXPECT_EQ(serve("GET", "/api/protected", {{"Authorization", "Bearer " + token}}).result_int(),
                200);
    }
  }
  EXPECT_GE(tokens[0].size() + tokens[1].size(), 6u);

  if (file.empty()) return;
  ASSERT_TRUE(store->writeContentFile());
  auto stored = decodeContentFile(readWhole(file));
  ASSERT_TRUE(stored) << stored.error().message;
  ASSERT_EQ(stored->history.size(), total);
  std::map<std::string, std::vector<std::string>> history;
  std::map<std::string, std::uint64_t> ids;
  for (const Content& c : *items) ids[c.slug] = c.id;
  for (const ContentRevision& revision : stored->history) {
    auto value = json::parseDocument(revision.snapshot);
    Content snapshot;
    ASSERT_TRUE(value && readContent(*value, snapshot)) << revision.snapshot;
    history[snapshot.slug].push_back(snapshot.title);
    EXPECT_EQ(revision.contentId, ids[snapshot.slug]) << snapshot.slug;
    EXPECT_EQ(revision.createdAt, snapshot.updatedAt) << snapshot.slug;
  }
  EXPECT_EQ(history, expected);

  auto reloaded = openMemoryStore({}, file);
  ASSERT_TRUE(reloaded) << reloaded.error().message;
  const auto loaded = vemra::testing::listed(**reloaded, 100, 0, "", "", {});
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(std::is_sorted(loaded->begin(), loaded->end(), storeOrder));
  std::map<std::string, std::string> inMemory, inFile;
  for (const Content& c : *items) inMemory[c.slug] = withoutId(c);
  for (const Content& c : *loaded) inFile[c.slug] = withoutId(c);
  EXPECT_EQ(inFile, inMemory);
}

INSTANTIATE_TEST_SUITE_P(ContentFile, StoreUnderLoad, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithFile" : "InMemory"; });

std::string compactJson(const Content& c) {
  std::string out;
  json::Writer w(out);
  writeContent(w, c);
  return out;
}

// The number in a title "rev N" of an encoded article, or -1 for any other title.
int revisionIn(std::string_view text) {
  constexpr std::string_view kMark = "\"title\":\"rev ";
  const auto at = text.find(kMark);
  return at == std::string_view::npos ? -1 : std::atoi(text.data() + at + kMark.size());
}

TEST(StoreReaders, RaceEditorsWhoseUpdatesShareFileWrites) {
  constexpr int kEditors = 4;
  constexpr int kRounds = 25;
  TempDir dir;
  std::vector<Content> seed = seedCatalogue();
  seed.resize(8);
  auto built = openMemoryStore(seed, (dir.path() / "content.json").string());
  ASSERT_TRUE(built) << built.error().message;
  const std::shared_ptr<MemoryStore> store = *built;
  const auto answers = testing_web::cachedAnswers(store);
  std::vector<std::string> slugs;
  const auto first = vemra::testing::listed(*store, kEditors, 0, "", "", {});
  for (const Content& c : first.value()) slugs.push_back(c.slug);
  const std::set<std::string> edited(slugs.begin(), slugs.end());

  // Every state each article had: the first, then each that an update answered.
  std::mutex statesMu;
  std::map<std::string, std::set<std::string>> states;
  for (const std::string& slug : slugs)
    states[slug].insert(compactJson(findArticle(*store->snapshot(), slug).value()) + "\n");
  Problems problems;
  std::atomic<bool> done{false};

  std::vector<std::thread> editors;
  for (int e = 0; e < kEditors; ++e) {
    editors.emplace_back([&, slug = slugs[static_cast<std::size_t>(e)]] {
      for (int i = 0; i < kRounds; ++i) {
        Content c = findArticle(*store->snapshot(), slug).value();
        c.title = "rev " + std::to_string(i);
        const auto saved = store->update(c, {}, nullptr);
        if (!saved) return problems.add("update of " + slug + ": " + saved.error().message);
        {
          const std::lock_guard lock(statesMu);
          states[slug].insert(compactJson(*saved) + "\n");
        }
        // Once answered, every read shows the change.
        if (revisionIn((*answers->article(slug, testing_web::everyone()))->identity()) < i)
          problems.add(slug + " answered, not seen");
      }
    });
  }
  std::vector<std::map<std::string, std::set<std::string>>> seen(3);
  std::vector<std::thread> readers;
  for (auto& mine : seen) {
    readers.emplace_back([&] {
      std::map<std::string, int> newest;
      const auto check = [&](const std::string& slug, int revision, const char* how) {
        int& seenNewest = newest.try_emplace(slug, -1).first->second;
        if (revision < seenNewest) problems.add(slug + " went back " + how);
        seenNewest = std::max(seenNewest, revision);
      };
      while (!done.load()) {
        for (const std::string& slug : slugs) {
          const auto text = answers->article(slug, testing_web::everyone());
          if (!text || !*text) return problems.add("no answer for " + slug);
          check(slug, revisionIn((*text)->identity()), "in the cached article");
          mine[slug].insert((*text)->identity());
          check(slug, revisionIn(compactJson(findArticle(*store->snapshot(), slug).value())),
                "in the store");
        }
        const auto page = answers->page(100, 0, "", "", {}, {}, testing_web::everyone());
        const auto items = itemsOf((*page)->identity());
        if (!items || items->size() != seed.size())
          return problems.add("page: " + (*page)->identity());
        for (const Content& c : *items) {
          if (edited.contains(c.slug)) check(c.slug, revisionIn(compactJson(c)), "in the page");
        }
      }
    });
  }
  for (auto& t : editors) t.join();
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(problems.count(), 0) << problems.text();
  for (const auto& mine : seen) {
    for (const auto& [slug, texts] : mine) {
      for (const std::string& text : texts) {
        EXPECT_TRUE(states.at(slug).contains(text)) << "never a state of " << slug << ": " << text;
      }
    }
  }
  ASSERT_TRUE(store->writeContentFile());
  auto stored = decodeContentFile(readWhole((dir.path() / "content.json").string()));
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(stored->history.size(), std::size_t{kEditors * kRounds});
}

}  // namespace
}  // namespace vemra::testing
