#include "service/content_service.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>

#include "platform/json_writer.hpp"
#include "platform/text.hpp"
#include "service/content_json.hpp"

namespace vemra {
namespace {

constexpr std::string_view kPublished = "published";

struct Page {
  std::int64_t limit;
  std::int64_t offset;
};

Page clampPage(std::int64_t limit, std::int64_t offset) {
  if (limit < 1) limit = 20;
  if (limit > 100) limit = 100;
  if (offset < 0) offset = 0;
  return {limit, offset};
}

// Whether the article carries every wanted badge. Stored badge lists are sorted.
bool hasBadges(const Content& item, std::span<const std::string> wanted) {
  const auto have = badgesOf(item);
  return std::all_of(wanted.begin(), wanted.end(), [have](const std::string& badge) {
    return std::binary_search(have.begin(), have.end(), badge);
  });
}

// Sorts the views ascending byte-wise and drops repeats.
void sortUnique(std::vector<std::string_view>& set) {
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
}

std::vector<std::string> sortedKeys(std::vector<std::string_view> set) {
  sortUnique(set);
  return {set.begin(), set.end()};
}

// A number in a cache key, ended by a comma.
template <class Int>
void appendKeyNumber(std::string& out, Int value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  out.push_back(',');
}

// Length-prefixed, so that no two questions share a cache key.
void appendKeyPart(std::string& key, std::string_view part) {
  appendKeyNumber(key, part.size());
  key.append(part);
}

// The compact encoding of what write(writer) writes, or null when a time cannot be encoded.
template <class Write>
IEncodedContent::Text encoded(Write write) {
  auto text = std::make_shared<std::string>();
  json::Writer writer(*text);
  write(writer);
  if (!writer.ok()) return nullptr;
  return text;
}

}  // namespace

Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                          std::string file) {
  return NewContentService(std::move(seed), std::move(file), realFileSystem());
}

Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                          std::string file, FileSystem& fs) {
  std::shared_ptr<ContentService> store(new ContentService(std::move(file), fs));
  if (!store->file.empty() && fs.exists(store->file)) {
    if (auto loaded = store->load(store->file); !loaded) return std::unexpected(loaded.error());
    return store;
  }
  if (seed.empty()) return fail("no seed content available");
  store->applySeed(std::move(seed));
  if (auto persisted = store->persistLocked(); !persisted) {
    return std::unexpected(persisted.error());
  }
  return store;
}

void ContentService::applySeed(std::vector<Content> seed) {
  categories.clear();
  categoryOrder.clear();
  items.clear();
  items.reserve(seed.size());
  std::uint64_t id = 0;
  for (Content& c : seed) {
    c.ID = ++id;
    c.Category = normalizeCategory(c.Category);
    if (!c.Category.empty()) {
      // Categories are listed in the order they are first met.
      if (auto [entry, added] = categories.try_emplace(c.Category); added) {
        entry->second = categoryDisplay(c.Category);
        categoryOrder.push_back(c.Category);
      }
    }
    c.Badges = normalizeBadges(badgesOf(c));
    c.Status = normalizeStatus(c.Status);
    c.Published = c.Status == kPublished;
    if (c.CreatedAt.isZero()) c.CreatedAt = Time::now();
    if (c.UpdatedAt.isZero()) c.UpdatedAt = c.CreatedAt;
    items.push_back(std::move(c));
  }
  finishBuild();
}

void ContentService::finishBuild() {
  nextID = items.size() + 1;
  std::vector<std::string_view> badges;
  for (const Content& item : items) {
    for (const std::string& badge : badgesOf(item)) badges.push_back(badge);
  }
  // The views point into items: take the keys before sorting moves the articles.
  allBadges = sortedKeys(std::move(badges));
  sortContent(items);
}

ContentService::PageQuery ContentService::pageQuery(std::int64_t limit, std::int64_t offset,
                                                    std::string_view category,
                                                    std::string_view status,
                                                    std::span<const std::string> badges) {
  const Page page = clampPage(limit, offset);
  // A status of blanks stays a filter that no article matches; only the empty one filters nothing.
  return PageQuery{static_cast<std::size_t>(page.limit), page.offset, normalizeCategory(category),
                   text::trim(status).empty() ? std::string(status) : normalizeStatus(status),
                   normalizeBadges(badges)};
}

template <class Visit>
void ContentService::visitPageLocked(const PageQuery& q, Visit visit) const {
  std::int64_t skip = q.offset;
  std::size_t taken = 0;
  for (const Content& item : items) {
    if (!q.category.empty() && item.Category != q.category) continue;
    if (!q.status.empty() && item.Status != q.status) continue;
    if (!hasBadges(item, q.badges)) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    if (taken == q.limit) break;
    ++taken;
    visit(item);
  }
}

const Content* ContentService::findLocked(std::string_view slug) const {
  for (const Content& item : items) {
    if (item.Slug == slug) return &item;
  }
  return nullptr;
}

Result<std::vector<Content>> ContentService::List(std::int64_t limit, std::int64_t offset,
                                                  std::string_view category,
                                                  std::string_view status,
                                                  std::span<const std::string> badges) const {
  const PageQuery q = pageQuery(limit, offset, category, status, badges);
  std::shared_lock lock(mu);
  std::vector<Content> result;
  visitPageLocked(q, [&](const Content& item) {
    if (result.empty()) result.reserve(std::min(q.limit, items.size()));
    result.push_back(cloneContent(item));
  });
  return result;
}

Result<std::vector<Category>> ContentService::ListCategories() const {
  std::shared_lock lock(mu);
  std::vector<Category> result;
  result.reserve(categoryOrder.size());
  for (const std::string& slug : categoryOrder) {
    result.push_back(Category{result.size() + 1, slug, categories.find(slug)->second});
  }
  return result;
}

Result<std::vector<Badge>> ContentService::ListBadges() const {
  std::shared_lock lock(mu);
  std::vector<std::string_view> names(allBadges.begin(), allBadges.end());
  for (const Content& item : items) {
    for (const std::string& badge : badgesOf(item)) names.push_back(badge);
  }
  sortUnique(names);
  std::vector<Badge> result;
  result.reserve(names.size());
  for (const std::string_view name : names) {
    result.push_back(Badge{result.size() + 1, std::string(name)});
  }
  return result;
}

Result<Content> ContentService::Get(std::string_view slug) const {
  const std::string wanted = text::trimLower(slug);
  if (!validSlug(wanted)) return fail("invalid slug");
  std::shared_lock lock(mu);
  if (const Content* item = findLocked(wanted)) return cloneContent(*item);
  return fail("content not found");
}

Result<IEncodedContent::Text> ContentService::GetJson(std::string_view slug) const {
  const std::string wanted = text::trimLower(slug);
  if (!validSlug(wanted)) return fail("invalid slug");
  // Built afresh on every call; one per thread saves the allocation.
  thread_local std::string key;
  key.assign("g");
  key.append(wanted);
  std::shared_lock lock(mu);
  if (Text hit = answers.find(key)) return hit;
  const std::uint64_t generation = answers.generation();
  const Content* item = findLocked(wanted);
  if (!item) return fail("content not found");
  Text text = encoded([item](json::Writer& w) { writeHandedOut(w, *item); });
  if (text) answers.insert(key, text, generation);
  return text;
}

Result<IEncodedContent::Text> ContentService::ListJson(std::int64_t limit, std::int64_t offset,
                                                       std::string_view category,
                                                       std::string_view status,
                                                       std::span<const std::string> badges) const {
  const PageQuery q = pageQuery(limit, offset, category, status, badges);
  thread_local std::string key;
  key.assign("l");
  appendKeyNumber(key, q.limit);
  appendKeyNumber(key, q.offset);
  appendKeyPart(key, q.category);
  appendKeyPart(key, q.status);
  for (const std::string& badge : q.badges) appendKeyPart(key, badge);
  std::shared_lock lock(mu);
  if (Text hit = answers.find(key)) return hit;
  const std::uint64_t generation = answers.generation();
  Text text = encoded([&](json::Writer& w) {
    w.beginArray();
    visitPageLocked(q, [&w](const Content& item) { writeHandedOut(w, item); });
    w.endArray();
  });
  if (text) answers.insert(key, text, generation);
  return text;
}

Result<Content> ContentService::Update(Content c) { return update(std::move(c), {}); }

Result<Content> ContentService::UpdateAs(Content c, std::string_view actor) {
  return update(std::move(c), actor);
}

Result<Content> ContentService::update(Content c, std::string_view actor) {
  c.Slug = text::trimLower(c.Slug);
  if (!validSlug(c.Slug) || text::trim(c.Title).empty() || text::trim(c.Body).empty()) {
    return fail("invalid content");
  }
  c.Badges = normalizeBadges(badgesOf(c));
  c.Status = normalizeStatus(c.Status);
  c.Published = c.Status == kPublished;

  std::unique_lock lock(mu);
  const auto stored = std::find_if(items.begin(), items.end(),
                                   [&c](const Content& item) { return item.Slug == c.Slug; });
  if (stored == items.end()) return fail("content not found");
  if (!actor.empty() && actor != stored->Author) {
    return fail("you can only edit your own content");
  }

  // The update may change text, status and badges only.
  c.ID = stored->ID;
  c.CreatedAt = stored->CreatedAt;
  c.Author = stored->Author;
  c.Category = normalizeCategory(stored->Category);
  const Time now = Time::now().truncatedToSecond();
  c.UpdatedAt = now;
  if (!c.Published) {
    c.PublishedAt.reset();
  } else if (!c.PublishedAt) {
    c.PublishedAt = now;
  }

  // Encoded before anything changes, so an article that cannot be written changes nothing.
  std::string snapshot;
  snapshot.reserve(c.Title.size() + c.Summary.size() + c.Body.size() + 512);
  json::Writer writer(snapshot);
  writeContent(writer, c);
  if (!writer.ok()) return fail(std::string(kUnencodableTime));

  Content saved = cloneContent(c);
  *stored = std::move(c);
  sortContent(items);
  // Every answer encoded so far may show the old article or the old order.
  answers.clear();
  appendRevisionLocked(contentRevision{saved.ID, "updated", saved.UpdatedAt, std::move(snapshot)});
  // A failed write keeps the change in memory; the next successful write carries it.
  if (auto persisted = persistLocked(); !persisted) return std::unexpected(persisted.error());
  return saved;
}

}  // namespace vemra
