#include "content/seed.hpp"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "content/seed_articles.hpp"

namespace vemra::content {
namespace {

// Exact durations, not calendar days.
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kCuratedPublishDelay = 24 * kHour;
constexpr std::int64_t kGeneratedPublishDelay = 12 * kHour;
constexpr std::int64_t kGeneratedUpdateDelay = 2 * kHour;

// Generated articles are 200 to 379 days old, cycling with the position.
constexpr std::int64_t kGeneratedAgeCycle = 180;
constexpr std::int64_t kGeneratedMinAge = 200;

// The generated body, split at its one placeholder: the topic goes between the two halves.
constexpr std::string_view kGeneratedBodyHead = "This generated demo article explores a ";
constexpr std::string_view kGeneratedBodyTail =
    " from a Linux-first engineering perspective.\n\n"
    "The useful habit is to keep the command, the reason, and the rollback path close together. "
    "Measure the result, write down what changed, and leave the next reader something small they "
    "can run.";

struct curatedDates {
  Time created;
  Time updated;
};

// Each of the 140 dates by its own reading of the clock, in table order.
std::array<curatedDates, kCuratedCount> stampCurated() {
  std::array<curatedDates, kCuratedCount> dates;
  const auto& rows = seedContent();
  for (std::size_t i = 0; i < kCuratedCount; ++i) {
    dates[i].created = daysAgo(rows[i].createdDaysAgo);
    dates[i].updated = daysAgo(rows[i].updatedDaysAgo);
  }
  return dates;
}

// Fixed during static initialisation, before main() and so before the configuration is read. The
// table it reads is constant-initialised, and the clock keeps no state of its own, so the order of
// initialisation between files does not matter.
const std::array<curatedDates, kCuratedCount> curatedStamps = stampCurated();

std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (const std::string_view part : parts) out.append(part);
  return out;
}

// "Spring Boot endpoint" -> "spring-boot-endpoint"; topics are ASCII.
std::string slugWords(std::string_view topic) {
  std::string out(topic);
  for (char& c : out) {
    if (c == ' ') {
      c = '-';
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::string_view authorAt(std::int64_t position) {
  return demoAuthors[static_cast<std::size_t>(position) % demoAuthors.size()];
}

Content curatedContent(std::size_t position) {
  const SeedArticle& row = seedContent()[position];
  Content c;
  c.slug = row.slug;
  c.title = row.title;
  c.summary = row.summary;
  c.body = row.body;
  c.status = row.status;
  c.category = row.category;
  auto& badges = c.badges.emplace();
  badges.reserve(row.badges.size());
  for (const std::string_view badge : row.badges) {
    if (!badge.empty()) badges.emplace_back(badge);
  }
  c.author = authorAt(static_cast<std::int64_t>(position));
  c.createdAt = curatedStamps[position].created;
  c.updatedAt = curatedStamps[position].updated;
  if (c.status == "published") c.publishedAt = c.createdAt.plusSeconds(kCuratedPublishDelay);
  return c;
}

}  // namespace

Time daysBefore(const Time& from, std::int64_t days) {
  return from.localDaysEarlier(days).truncatedToSecond();
}

Time daysAgo(std::int64_t days) { return daysBefore(Time::now(), days); }

Content generatedContent(std::int64_t index) {
  const SeedTopic& row = topics[static_cast<std::size_t>(index) % topics.size()];
  char number[24];
  const int length =
      std::snprintf(number, sizeof number, "%03lld", static_cast<long long>(index + 1));
  const std::string_view digits(number, static_cast<std::size_t>(length));

  Content c;
  c.slug = concat({"lab-note-", digits, "-", slugWords(row.topic)});
  c.title = concat({"Lab Note ", digits, ": ", row.topic});
  c.summary = concat({"A practical backlog note about a ", row.topic, " in the Zadu workshop."});
  c.body = concat({kGeneratedBodyHead, row.topic, kGeneratedBodyTail});
  c.status = "published";
  c.category = row.category;
  c.badges.emplace(row.badges.begin(), row.badges.end());
  c.author = authorAt(index);
  c.createdAt = daysAgo(index % kGeneratedAgeCycle + kGeneratedMinAge);
  c.publishedAt = c.createdAt.plusSeconds(kGeneratedPublishDelay);
  c.updatedAt = c.createdAt.plusSeconds(kGeneratedUpdateDelay);
  return c;
}

std::vector<Content> seedCatalogue() {
  std::vector<Content> catalogue;
  catalogue.reserve(kSeedCatalogueSize);
  for (std::size_t p = 0; p < kCuratedCount; ++p) catalogue.push_back(curatedContent(p));
  for (std::size_t p = catalogue.size(); p < kSeedCatalogueSize; ++p) {
    catalogue.push_back(generatedContent(static_cast<std::int64_t>(p)));
  }
  return catalogue;
}

}  // namespace vemra::content
