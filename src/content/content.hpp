#pragma once
// The article record and the small list records the store hands out, with the pure rules every
// part of the store applies: the slug rule, normalisation of categories, statuses and badge
// lists, category display names, store order and copying. None holds state or takes a lock.

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"

namespace vemra::content {

// One article. JSON keys, in this order: "id", "slug", "title", "summary", "body", "status",
// "published", "category" (left out when empty), "badges" (null when absent), "author",
// "publishedAt" (left out when absent), "createdAt", "updatedAt".
struct Content {
  std::uint64_t id = 0;
  std::string slug;
  std::string title;
  std::string summary;
  std::string body;
  std::string status;
  bool published = false;
  std::string category;
  std::optional<std::vector<std::string>> badges;
  std::string author;
  std::optional<Time> publishedAt;
  Time createdAt;
  Time updatedAt;
};

// Who makes a write: a person's name, empty for a write without identity (the system's own), and
// whether they are an editor. A name alone converts to an author, never to an editor, so that
// only the identity rules can grant more than the owner rule.
struct Actor {
  Actor() = default;
  template <class Name>
  requires std::convertible_to<const Name&, std::string_view> Actor(const Name& name)
      : name(std::string_view(name)) {}
  Actor(std::string_view name, bool editor) : name(name), editor(editor) {}

  std::string name;
  bool editor = false;
};

// One entry of the category list: {"id", "slug", "name"}; the id is the 1-based position.
struct Category {
  std::uint64_t id = 0;
  std::string slug;
  std::string name;
};

// One entry of the badge list: {"id", "name"}; the id is the 1-based position.
struct Badge {
  std::uint64_t id = 0;
  std::string name;
};

// One entry of the revision history: {"contentId", "operation", "createdAt", "snapshot", "actor"
// (left out when empty)}; the actor is the name of who made it, empty for a write without
// identity and in older files.
struct ContentRevision {
  std::uint64_t contentId = 0;
  std::string operation;
  Time createdAt;
  std::string snapshot;
  std::string actor;
};

// The whole text is runs of [a-z0-9] joined by single hyphens, 1 to 200 bytes.
bool validSlug(std::string_view s);
// Trimmed and lower-cased; the result when it is a valid slug, otherwise empty (no category).
std::string normalizeCategory(std::string_view value);
// Trimmed and lower-cased; one of "draft", "review", "published", "archived", else "draft".
std::string normalizeStatus(std::string_view value);
// Entries trimmed and lower-cased; empty, over 100 bytes or repeated ones dropped; ascending
// byte-wise. Always a present list.
std::vector<std::string> normalizeBadges(std::span<const std::string> values);
// The article's badge list; an absent list reads as empty.
std::span<const std::string> badgesOf(const Content& c);
// Display name of a (non-empty) category slug.
std::string categoryDisplay(std::string_view slug);
// Store order: a before b when a changed later, else was created later, else has the higher ID.
bool storeOrderBefore(const Content& a, const Content& b);
// Stable sort into store order.
void sortContent(std::vector<Content>& items);
// The copy that leaves the store; an empty badge list leaves as an absent one.
Content cloneContent(const Content& c);

}  // namespace vemra::content
