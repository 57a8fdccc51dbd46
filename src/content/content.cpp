/*
 * Turns loosely written input into canonical values, and orders, displays and copies article
 * records. The normalisers report no errors: text is trimmed and lower-cased first, then whatever
 * still does not fit is replaced or dropped. Every function works only on its arguments and the
 * constant tables here.
 */
#include "content/content.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.hpp"

namespace vemra::content {
namespace {

constexpr std::size_t kMaxSlugBytes = 200;
constexpr std::size_t kMaxBadgeBytes = 100;

// The display names of the known categories; any other category is shown capitalised.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> categoryNames{{
    {"linux", "Linux"},
    {"bash", "Bash & Shell"},
    {"go", "Go"},
    {"java", "Java"},
    {"devops", "DevOps"},
    {"tooling", "Tooling"},
    {"design", "Design & Editorial"},
    {"workflow", "Workflow"},
}};

// The first entry doubles as the fallback of normalizeStatus, so "draft" has to stay in front.
constexpr std::array<std::string_view, 4> kStatuses{"draft", "review", "published", "archived"};

bool isSlugChar(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); }

}  // namespace

bool validSlug(std::string_view s) {
  if (s.empty() || s.size() > kMaxSlugBytes) return false;
  // Runs of [a-z0-9] joined by single hyphens: no hyphen first, last or next to another.
  if (s.front() == '-' || s.back() == '-') return false;
  // Catches doubled hyphens: "a-b" passes, while "a--b" fails at its second hyphen.
  bool afterHyphen = false;
  for (const char ch : s) {
    if (ch == '-') {
      if (afterHyphen) return false;
      afterHyphen = true;
    } else if (isSlugChar(ch)) {
      afterHyphen = false;
    } else {
      return false;
    }
  }
  return true;
}

std::string normalizeCategory(std::string_view value) {
  std::string category = text::trimLower(value);
  // "Dev Ops" becomes "dev ops", whose space is no slug character, so the category ends up empty.
  if (!validSlug(category)) category.clear();
  return category;
}

std::string normalizeStatus(std::string_view value) {
  const std::string status = text::trimLower(value);
  for (const std::string_view known : kStatuses) {
    if (status == known) return status;
  }
  return std::string(kStatuses.front());
}

std::vector<std::string> normalizeBadges(std::span<const std::string> values) {
  std::vector<std::string> badges;
  badges.reserve(values.size());
  for (const std::string& value : values) {
    std::string badge = text::trimLower(value);
    if (!badge.empty() && badge.size() <= kMaxBadgeBytes) badges.push_back(std::move(badge));
  }
  // Sorting first turns dropping repeats into removing neighbours.
  std::sort(badges.begin(), badges.end());
  // std::unique only moves the repeats behind the kept entries; erase cuts them off. "go", "api",
  // "go" ends as "api", "go".
  badges.erase(std::unique(badges.begin(), badges.end()), badges.end());
  return badges;
}

// The span points into c, so it must not outlive c or a change to its list.
std::span<const std::string> badgesOf(const Content& c) {
  if (!c.badges) return {};
  return *c.badges;
}

std::string categoryDisplay(std::string_view slug) {
  for (const auto& [known, name] : categoryNames) {
    if (slug == known) return std::string(name);
  }
  // Only the first byte changes: "cloud-native" shows as "Cloud-native", and a slug starting with
  // a digit stays as it is.
  std::string name(slug);
  if (!name.empty() && name.front() >= 'a' && name.front() <= 'z') {
    name.front() = static_cast<char>(name.front() - 'a' + 'A');
  }
  return name;
}

bool storeOrderBefore(const Content& a, const Content& b) {
  if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
  if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
  // Strict comparison throughout makes equal records answer false both ways, which
  // std::stable_sort requires.
  return a.id > b.id;
}

void sortContent(std::vector<Content>& items) {
  std::stable_sort(items.begin(), items.end(), storeOrderBefore);
}

Content cloneContent(const Content& c) {
  Content copy = c;
  if (copy.badges && copy.badges->empty()) copy.badges.reset();
  return copy;
}

}  // namespace vemra::content
