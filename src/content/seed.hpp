#pragma once
// The seed catalogue: the 560 articles a new store starts from, 70 curated ones (seed_articles)
// followed by 490 generated lab notes. Every date is relative to the moment the process runs.
// The curated dates are fixed once, before main() starts, so every catalogue built in one process
// carries the same ones; generated articles read the clock whenever a catalogue is built. The
// tables are constants; the functions only read the clock and may run on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "content/content.hpp"

namespace vemra::content {

// The demo accounts' user names; the article at catalogue position p is by demoAuthors[p mod 3].
inline constexpr std::array<std::string_view, 3> demoAuthors{"zadu", "tux", "gopher"};

// One row of the table generated articles are made from; `topic` keeps its capitals in titles
// and texts and is lower-cased, blanks turned to hyphens, in slugs.
struct SeedTopic {
  std::string_view category;
  std::string_view topic;
  std::array<std::string_view, 3> badges;
};

inline constexpr std::array<SeedTopic, 6> topics{{
    {"linux", "systemd service", {"linux", "systemd", "terminal"}},
    {"bash", "shell pipeline", {"bash", "cli", "automation"}},
    {"go", "Go worker", {"go", "testing", "concurrency"}},
    {"java", "Spring Boot endpoint", {"java", "spring-boot", "api"}},
    {"devops", "deployment runbook", {"devops", "ci", "reliability"}},
    {"tooling", "developer workstation", {"tooling", "linux", "productivity"}},
}};

inline constexpr std::size_t kSeedCatalogueSize = 560;

// A new catalogue: the curated articles in table order, then generatedContent(70) to
// generatedContent(559). Status "published" throughout; ID 0 and Published false, which the
// store assigns and derives.
std::vector<Content> seedCatalogue();

// The generated article for catalogue position `index` (index >= 0), dated (index mod 180) + 200
// days ago by a fresh reading of the clock.
Content generatedContent(std::int64_t index);

// `days` calendar days before now in the local zone, same local time of day, whole seconds.
Time daysAgo(std::int64_t days);
// The same step from a given instant instead of the clock.
Time daysBefore(const Time& from, std::int64_t days);

}  // namespace vemra::content
