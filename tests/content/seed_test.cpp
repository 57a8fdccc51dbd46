// The seed catalogue: its curated rows against the published table, the generated lab notes, the
// author rule, the relative dates and the shapes of the curated prose. The dates depend on the
// local zone, so the whole suite also runs again in child processes under TZ=UTC and under a zone
// with daylight saving, each of which computes its curated dates at start under that zone.

#include "content/seed.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "content/content.hpp"
#include "support/layers.hpp"

// POSIX leaves this declaration to the program. It stands outside the namespace so that it names
// the C library's variable; runSuiteUnder copies the environment from it.
extern char** environ;

namespace vemra {
namespace {

using std::chrono::sys_days;

// A calendar date and a clock reading in the process's local zone. secondOfDay is what the clock
// shows, not the time elapsed since midnight: noon is 43,200 even on a day of 23 hours.
struct LocalCivil {
  sys_days date;
  std::int64_t secondOfDay;
};

// Goes through the unix seconds and localtime_r, so the zone comes from the process and not from
// the offset held in t, and a fraction of a second is dropped.
LocalCivil localCivil(const Time& t) {
  const auto s = static_cast<std::time_t>(t.unixSeconds());
  std::tm tm{};
  localtime_r(&s, &tm);
  // std::tm counts years from 1900 and months from 0, hence the two additions.
  const std::chrono::year_month_day ymd{std::chrono::year{tm.tm_year + 1900},
                                        std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
  return {sys_days{ymd}, tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

// The local date `days` calendar days after t's: the day on which daysAgo(days) returned t.
sys_days readOn(const Time& t, std::int64_t days) {
  // Adds to the date and not to the instant, so a day of 23 or 25 hours on the way does not shift
  // the result: a t dated 25 March with days = 7 gives 1 April.
  return localCivil(t).date + std::chrono::days{days};
}

std::time_t localInstant(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime work out from the zone's rules whether daylight saving applies. With 0 a summer
  // time would be read as standard time and come out an hour off.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// A local day that is not 24 hours long: a time of day may not exist on it, or exist twice.
bool zoneChangesOn(sys_days date) {
  const std::chrono::year_month_day ymd{date};
  // Going through sys_days carries the next day over the end of a month or a year.
  const std::chrono::year_month_day next{date + std::chrono::days{1}};
  const auto start =
      localInstant(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())), 0, 0, 0);
  const auto end = localInstant(int(next.year()), int(unsigned(next.month())),
                                int(unsigned(next.day())), 0, 0, 0);
  // The distance from one local midnight to the next: 82,800 seconds on a day that loses an hour
  // and 90,000 on one that gains it.
  return end - start != 86'400;
}

// Whether t keeps the local time of day `secondOfDay`, give or take `slack` seconds of clock
// readings, unless t's day has a zone change that can move it.
void expectTimeOfDay(const Time& t, std::int64_t secondOfDay, std::int64_t slack,
                     const std::string& what) {
  // The readings are compared as plain numbers: 23:59:59 and 00:00:00 lie 86,399 apart although
  // only a second passes between them. expectReadDuringBuild therefore calls this only when its
  // two clock readings share a date.
  const LocalCivil c = localCivil(t);
  if (zoneChangesOn(c.date)) return;
  EXPECT_LE(std::abs(c.secondOfDay - secondOfDay), slack) << what;
}

// The values expected of one curated article. Its place in kCurated is its position in the
// catalogue, and its ages are counted back from the day the process started.
struct CuratedRow {
  std::string slug;
  std::string title;
  std::string category;
  std::vector<std::string> badges;
  std::int64_t createdDaysAgo;
  std::int64_t updatedDaysAgo;
};

// clang-format off
const std::vector<CuratedRow> kCurated = {
    {"postmortems-that-people-read", "Postmortems That People Actually Read",
     "devops", {"reliability", "writing", "documentation"}, 115, 112},
    {"health-checks-and-readiness", "Health Checks and Readiness Are Different Questions",
     "devops", {"kubernetes", "reliability", "http"}, 111, 108},
    {"backups-you-have-restored", "Backups You Have Restored",
     "devops", {"reliability", "postgresql", "automation"}, 106, 104},
    {"log-lines-worth-keeping", "Log Lines Worth Keeping",
     "devops", {"logging", "observability", "debugging"}, 101, 99},
    {"metrics-that-earn-their-keep", "Metrics That Earn Their Keep",
     "devops", {"metrics", "observability", "reliability"}, 96, 95},
    {"secrets-stay-out-of-git", "Secrets Stay Out of Git",
     "devops", {"encryption", "git", "tooling"}, 91, 90},
    {"blue-green-without-drama", "Blue-Green Without Drama",
     "devops", {"reliability", "automation", "ci"}, 86, 85},
    {"cron-is-a-fine-scheduler", "Cron Is a Fine Scheduler",
     "devops", {"cron", "automation", "linux"}, 81, 80},
    {"systemd-timers-are-just-cron-with-manners", "systemd Timers Are Just Cron With Manners",
     "linux", {"systemd", "systemd-units", "automation"}, 76, 75},
    {"reading-a-cgroup-pressure-file", "Reading a cgroup Pressure File",
     "linux", {"cgroups", "performance", "troubleshooting"}, 71, 70},
    {"lvm-for-people-who-like-undo", "LVM for People Who Like Undo",
     "linux", {"lvm", "filesystem"}, 66, 65},
    {"permissions-without-superstition", "Permissions Without Superstition",
     "linux", {"permissions", "filesystem"}, 61, 60},
    {"ssh-keys-you-can-audit", "SSH Keys You Can Audit",
     "linux", {"ssh", "encryption", "tooling"}, 56, 55},
    {"wireguard-on-a-laptop", "WireGuard on a Laptop",
     "linux", {"wireguard", "networking", "encryption"}, 51, 50},
    {"journalctl-in-anger", "journalctl in Anger",
     "linux", {"logging", "systemd", "troubleshooting"}, 46, 45},
    {"keeping-updates-boring", "Keeping Updates Boring",
     "linux", {"linux", "reliability", "troubleshooting"}, 41, 40},
    {"taming-grep-with-context", "Taming grep With Context",
     "linux", {"grep", "terminal", "debugging"}, 36, 35},
    {"a-tmux-layout-that-survives", "A tmux Layout That Survives",
     "linux", {"tmux", "terminal", "tooling"}, 131, 130},
    {"makefiles-for-small-projects", "Makefiles for Small Projects",
     "linux", {"makefile", "tooling", "automation"}, 31, 30},
    {"context-is-not-a-cancellation-token", "Context Is Not Just a Cancellation Token",
     "go", {"concurrency", "api", "errors"}, 141, 140},
    {"table-tests-that-still-read", "Table Tests That Still Read",
     "go", {"testing", "code-review"}, 26, 25},
    {"generics-when-they-help", "Generics, When They Help",
     "go", {"generics", "library", "architecture"}, 21, 20},
    {"error-wrapping-that-survives", "Error Wrapping That Survives",
     "go", {"errors", "debugging", "api"}, 16, 15},
    {"understanding-go-gc-pauses", "Understanding Go GC Pauses",
     "go", {"gc", "memory", "performance"}, 11, 10},
    {"profiling-before-optimising", "Profiling Before Optimising",
     "go", {"profiling", "performance", "benchmarks"}, 146, 145},
    {"interfaces-small-enough-to-implement", "Interfaces Small Enough to Implement",
     "go", {"architecture", "api", "code-review"}, 6, 5},
    {"defer-in-a-loop", "defer in a Loop",
     "go", {"errors", "memory", "code-review"}, 151, 150},
    {"sync-pool-is-not-a-cache", "sync.Pool Is Not a Cache",
     "go", {"memory", "performance", "concurrency"}, 156, 155},
    {"json-encoding-details", "JSON Encoding Details That Bite",
     "go", {"api", "http", "rest"}, 161, 160},
    {"graceful-shutdown", "Graceful Shutdown and the Requests You Forgot",
     "go", {"http", "reliability", "concurrency"}, 166, 165},
    {"reading-the-race-detector", "Reading the Race Detector",
     "go", {"concurrency", "testing", "debugging"}, 171, 170},
    {"virtual-threads-in-practice", "Virtual Threads in Practice",
     "java", {"threads", "concurrency", "performance"}, 136, 135},
    {"records-and-the-end-of-boilerplate", "Records and the End of Boilerplate",
     "java", {"java", "api"}, 226, 225},
    {"gradle-builds-you-can-read", "Gradle Builds You Can Read",
     "java", {"gradle", "tooling", "ci"}, 221, 220},
    {"jvm-memory-you-can-explain", "JVM Memory You Can Explain",
     "java", {"jvm", "memory", "profiling"}, 216, 215},
    {"checked-exceptions-revisited", "Checked Exceptions Revisited",
     "java", {"errors", "java", "api"}, 211, 210},
    {"streams-are-not-always-faster", "Streams Are Not Always Faster",
     "java", {"performance", "java", "benchmarks"}, 206, 205},
    {"set-e-is-not-a-strategy", "set -e Is Not a Strategy",
     "bash", {"bash", "errors", "automation"}, 196, 195},
    {"quoting-is-the-whole-language", "Quoting Is the Whole Language",
     "bash", {"bash", "shell", "debugging"}, 191, 190},
    {"pipes-without-surprises", "Pipes Without Surprises",
     "bash", {"bash", "shell", "troubleshooting"}, 186, 185},
    {"arrays-in-bash", "Arrays in Bash, Carefully",
     "bash", {"bash", "shell", "snippets"}, 181, 180},
    {"trap-and-cleanup", "trap and Cleanup",
     "bash", {"bash", "automation", "reliability"}, 176, 175},
    {"find-with-print0", "find With print0",
     "bash", {"filesystem", "bash", "terminal"}, 121, 120},
    {"awk-one-liners-worth-knowing", "awk One-Liners Worth Knowing",
     "bash", {"awk", "terminal", "snippets"}, 116, 114},
    {"sed-substitutions-that-are-safe", "sed Substitutions That Are Safe",
     "bash", {"sed", "regex", "terminal"}, 111, 109},
    {"docker-images-that-stay-small", "Docker Images That Stay Small",
     "tooling", {"docker", "containers", "ci"}, 106, 105},
    {"dockerfiles-people-can-trust", "Dockerfiles People Can Trust",
     "tooling", {"docker", "containers", "encryption"}, 206, 204},
    {"compose-for-local-only", "Compose for Local Only",
     "tooling", {"docker", "compose", "tooling"}, 101, 100},
    {"changelogs-with-a-point-of-view", "Changelogs With a Point of View",
     "tooling", {"documentation", "writing", "changelog"}, 96, 95},
    {"linters-earn-their-place", "Linters Have to Earn Their Place",
     "tooling", {"tooling", "code-review", "ci"}, 91, 90},
    {"git-bisect-when-things-break", "git bisect When Things Break",
     "tooling", {"git", "debugging", "testing"}, 86, 85},
    {"editor-config-as-a-document", "Editor Config as a Document",
     "tooling", {"tooling", "code-review", "documentation"}, 79, 78},
    {"vim-motions-worth-practising", "Vim Motions Worth Practising",
     "tooling", {"vim", "terminal", "tooling"}, 76, 75},
    {"http-clients-that-timeout", "HTTP Clients That Time Out",
     "tooling", {"http", "reliability", "api"}, 176, 174},
    {"yaml-is-a-data-format-honestly", "YAML Is a Data Format, Honestly",
     "tooling", {"yaml", "tooling", "troubleshooting"}, 171, 170},
    {"writing-for-readers-in-a-hurry", "Writing for Readers in a Hurry",
     "design", {"writing", "editorial", "documentation"}, 166, 165},
    {"headings-are-a-table-of-contents", "Headings Are a Table of Contents",
     "design", {"writing", "editorial", "typography"}, 161, 160},
    {"the-first-draft-is-for-you", "The First Draft Is for You",
     "design", {"writing", "editing", "editorial"}, 156, 155},
    {"accessibility-is-not-a-checklist", "Accessibility Is Not a Checklist",
     "design", {"accessibility", "css", "design"}, 151, 150},
    {"empty-states-are-real-states", "Empty States Are Real States",
     "design", {"design", "css", "typography"}, 146, 145},
    {"boring-typography-scales", "Boring Typography Scales",
     "design", {"typography", "css", "design"}, 141, 140},
    {"deep-work-and-the-backlog", "Deep Work and the Backlog",
     "workflow", {"roadmap", "workflow", "writing"}, 136, 135},
    {"code-review-as-a-conversation", "Code Review as a Conversation",
     "workflow", {"code-review", "review", "writing"}, 131, 130},
    {"documentation-next-to-the-code", "Documentation Next to the Code",
     "workflow", {"documentation", "writing", "code-review"}, 126, 125},
    {"estimates-as-ranges", "Estimates as Ranges",
     "workflow", {"roadmap", "workflow", "writing"}, 121, 120},
    {"turning-incidents-into-habits", "Turning Incidents Into Habits",
     "workflow", {"reliability", "automation", "reminders"}, 116, 115},
    {"shipping-the-boring-improvement", "Shipping the Boring Improvement",
     "workflow", {"workflow", "review", "roadmap"}, 111, 110},
    {"notes-from-automating-my-own-workflow", "Notes From Automating My Own Workflow",
     "workflow", {"automation", "tooling", "bash"}, 106, 105},
    {"the-meeting-that-should-be-a-note", "The Meeting That Should Be a Note",
     "workflow", {"workflow", "writing", "documentation"}, 66, 65},
    {"built-with-ai", "This Demo Was Built With AI, and That Is the Point",
     "workflow", {"open-source", "writing", "documentation"}, 2, 1},
};
// clang-format on

const std::vector<std::string> kAuthors = {"zadu", "tux", "gopher"};

// Builds one catalogue for the whole suite and notes the clock before and after. Generated dates
// are read from the clock during the build, so their exact value is unknown; the two notes bound
// it. The data is static because GoogleTest makes a new fixture object for each test.
class SeedCatalogueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The order matters: a reading taken after the build started, or an end taken before it
    // finished, could leave a correct date outside the bounds.
    before_ = new Time(Time::now());
    catalogue_ = new std::vector<Content>(seedCatalogue());
    after_ = new Time(Time::now());
  }
  static void TearDownTestSuite() {
    delete before_;
    delete catalogue_;
    delete after_;
  }
  static const std::vector<Content>& catalogue() { return *catalogue_; }

  // t came from daysAgo(days) while the suite's catalogue was being built.
  static void expectReadDuringBuild(const Time& t, std::int64_t days, const std::string& at) {
    // Works backwards: adding days to t's date gives the day on which the clock was read, and that
    // must lie between the dates of the two notes. If midnight passed during the build, either
    // date will do.
    const LocalCivil from = localCivil(*before_);
    const LocalCivil to = localCivil(*after_);
    EXPECT_GE(readOn(t, days), from.date) << at;
    EXPECT_LE(readOn(t, days), to.date) << at;
    if (from.date == to.date) {
      // The seconds of the day can be compared only within one date, as they restart at midnight.
      // The slack is the length of the build plus one: notes at seconds 100 and 102 give a slack
      // of 3, so 97 to 103 pass.
      expectTimeOfDay(t, from.secondOfDay, to.secondOfDay - from.secondOfDay + 1, at);
    }
    // daysAgo is expected to drop the fraction of a second and to mark the time as local.
    EXPECT_EQ(t.nanos(), 0) << at;
    EXPECT_TRUE(t.isLocal()) << at;
  }

  static Time* before_;
  static Time* after_;
  static std::vector<Content>* catalogue_;
};

Time* SeedCatalogueTest::before_ = nullptr;
Time* SeedCatalogueTest::after_ = nullptr;
std::vector<Content>* SeedCatalogueTest::catalogue_ = nullptr;

TEST_F(SeedCatalogueTest, CuratedRowsFollowTheTableInOrder) {
  // 70 curated articles come first and 490 generated ones follow. The tests below rely on this
  // split at position 70.
  ASSERT_EQ(catalogue().size(), 560u);
  ASSERT_EQ(kCurated.size(), 70u);
  // Every curated date was read on the same day, when the process started.
  const sys_days start = readOn(catalogue()[0].createdAt, kCurated[0].createdDaysAgo);
  // The first row serves as the reference: its creation date plus its 115 days is the start day,
  // and the other rows must lead back to the same day and time.
  const std::int64_t startSecond = localCivil(catalogue()[0].createdAt).secondOfDay;
  // The process started before the suite took its first note, so the start day cannot be later. It
  // may be one day earlier if midnight passed in between.
  EXPECT_LE(start, localCivil(*before_).date);
  EXPECT_GE(start, localCivil(*before_).date - std::chrono::days{1});
  for (std::size_t p = 0; p < kCurated.size(); ++p) {
    const Content& c = catalogue()[p];
    const CuratedRow& row = kCurated[p];
    const std::string at = "position " + std::to_string(p);
    EXPECT_EQ(c.slug, row.slug) << at;
    EXPECT_EQ(c.title, row.title) << at;
    EXPECT_EQ(c.category, row.category) << at;
    ASSERT_TRUE(c.badges.has_value()) << at;
    EXPECT_EQ(*c.badges, row.badges) << at;
    EXPECT_EQ(readOn(c.createdAt, row.createdDaysAgo), start) << at;
    EXPECT_EQ(readOn(c.updatedAt, row.updatedDaysAgo), start) << at;
    // One second of slack: a second may tick between two of the 140 readings.
    expectTimeOfDay(c.createdAt, startSecond, 1, at);
    expectTimeOfDay(c.updatedAt, startSecond, 1, at);
    for (const Time& t : {c.createdAt, c.updatedAt}) {
      EXPECT_TRUE(t.isLocal()) << at;
      EXPECT_EQ(t.nanos(), 0) << at;
    }
    ASSERT_TRUE(c.publishedAt.has_value()) << at;
    // 24 hours of elapsed time, not one calendar day: across a zone change the two clock readings
    // differ by an hour.
    EXPECT_EQ(c.publishedAt->unixSeconds() - c.createdAt.unixSeconds(), 24 * 3600) << at;
  }
}

// The strict comparisons keep the first position on a tie. Position 69 wins with an update one day
// before the start, while the generated articles are at least 200 days old.
TEST_F(SeedCatalogueTest, NewestUpdateAndOldestCuratedCreation) {
  std::size_t newest = 0;
  for (std::size_t p = 0; p < catalogue().size(); ++p) {
    if (catalogue()[p].updatedAt > catalogue()[newest].updatedAt) newest = p;
  }
  EXPECT_EQ(newest, 69u);
  EXPECT_EQ(catalogue()[69].slug, "built-with-ai");
  std::size_t oldest = 0;
  // The search stops at the curated rows because generated articles are up to 379 days old and
  // would win. Position 32 is the row created 226 days before the start.
  for (std::size_t p = 0; p < 70; ++p) {
    if (catalogue()[p].createdAt < catalogue()[oldest].createdAt) oldest = p;
  }
  EXPECT_EQ(oldest, 32u);
}

TEST_F(SeedCatalogueTest, AuthorsStatusAndUnsetFieldsByPosition) {
  for (std::size_t p = 0; p < catalogue().size(); ++p) {
    const Content& c = catalogue()[p];
    // Authors rotate by position through the curated and generated parts alike: 69 % 3 is 0 and
    // gives zadu, 70 % 3 is 1 and gives tux.
    EXPECT_EQ(c.author, kAuthors[p % 3]) << p;
    EXPECT_EQ(c.status, "published") << p;
    // The status text is "published" while the flag of that name stays false, and the id stays 0.
    // Code that takes in the catalogue cannot rely on either being set by it.
    EXPECT_FALSE(c.published) << p;
    EXPECT_EQ(c.id, 0u) << p;
  }
}

// The values expected of one generated article. The position counts from 0 and the number in slug
// and title from 1, so position 70 is note 071.
struct GeneratedCase {
  std::size_t position;
  std::string slug;
  std::string title;
  std::string summary;
  std::string category;
  std::vector<std::string> badges;
  std::string author;
  std::int64_t ageDays;
};

// Three cycles meet in these rows. The topic repeats every 6 positions, the author every 3 and the
// age every 180: the age is position % 180 + 200 days, so 179, 359 and 539 give 379, the next
// positions fall back to 200, and 559 gives 19 + 200 = 219. The slug lower-cases the topic and
// joins its words with hyphens, while title and summary keep its spelling.
TEST_F(SeedCatalogueTest, GeneratedEdgePositions) {
  const std::vector<GeneratedCase> cases = {
      {70,
       "lab-note-071-deployment-runbook",
       "Lab Note 071: deployment runbook",
       "A practical backlog note about a deployment runbook in the Zadu workshop.",
       "devops",
       {"devops", "ci", "reliability"},
       "tux",
       270},
      {74,
       "lab-note-075-go-worker",
       "Lab Note 075: Go worker",
       "A practical backlog note about a Go worker in the Zadu workshop.",
       "go",
       {"go", "testing", "concurrency"},
       "gopher",
       274},
      {75,
       "lab-note-076-spring-boot-endpoint",
       "Lab Note 076: Spring Boot endpoint",
       "A practical backlog note about a Spring Boot endpoint in the Zadu workshop.",
       "java",
       {"java", "spring-boot", "api"},
       "zadu",
       275},
      {559,
       "lab-note-560-shell-pipeline",
       "Lab Note 560: shell pipeline",
       "A practical backlog note about a shell pipeline in the Zadu workshop.",
       "bash",
       {"bash", "cli", "automation"},
       "tux",
       219},
      // The oldest generated articles, then the newest.
      {179,
       "lab-note-180-developer-workstation",
       "Lab Note 180: developer workstation",
       "A practical backlog note about a developer workstation in the Zadu workshop.",
       "tooling",
       {"tooling", "linux", "productivity"},
       "gopher",
       379},
      {359,
       "lab-note-360-developer-workstation",
       "Lab Note 360: developer workstation",
       "A practical backlog note about a developer workstation in the Zadu workshop.",
       "tooling",
       {"tooling", "linux", "productivity"},
       "gopher",
       379},
      {539,
       "lab-note-540-developer-workstation",
       "Lab Note 540: developer workstation",
       "A practical backlog note about a developer workstation in the Zadu workshop.",
       "tooling",
       {"tooling", "linux", "productivity"},
       "gopher",
       379},
      {180,
       "lab-note-181-systemd-service",
       "Lab Note 181: systemd service",
       "A practical backlog note about a systemd service in the Zadu workshop.",
       "linux",
       {"linux", "systemd", "terminal"},
       "zadu",
       200},
      {360,
       "lab-note-361-systemd-service",
       "Lab Note 361: systemd service",
       "A practical backlog note about a systemd service in the Zadu workshop.",
       "linux",
       {"linux", "systemd", "terminal"},
       "zadu",
       200},
      {540,
       "lab-note-541-systemd-service",
       "Lab Note 541: systemd service",
       "A practical backlog note about a systemd service in the Zadu workshop.",
       "linux",
       {"linux", "systemd", "terminal"},
       "zadu",
       200},
  };
  for (const GeneratedCase& want : cases) {
    const Content& c = catalogue()[want.position];
    const std::string at = "position " + std::to_string(want.position);
    EXPECT_EQ(c.slug, want.slug) << at;
    EXPECT_TRUE(validSlug(c.slug)) << at;
    EXPECT_EQ(c.title, want.title) << at;
    EXPECT_EQ(c.summary, want.summary) << at;
    EXPECT_EQ(c.category, want.category) << at;
    ASSERT_TRUE(c.badges.has_value()) << at;
    EXPECT_EQ(*c.badges, want.badges) << at;
    EXPECT_EQ(c.author, want.author) << at;
    // Unlike a curated date, a generated one belongs to the moment this catalogue was built, so it
    // is held against the suite's two notes.
    expectReadDuringBuild(c.createdAt, want.ageDays, at);
  }
}

// Returns views into the text, which must outlive them. There is at least one paragraph, even for
// an empty text, and a blank line at the very end yields an empty last one, which expectPlainLine
// then reports.
std::vector<std::string_view> paragraphs(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find("\n\n", at);
    out.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return out;
    at = end + 2;
  }
}

// Sentence-ending punctuation followed by a blank or the end of the text.
int sentences(std::string_view text) {
  // The blank after the mark is what counts: the dot in "sync.Pool" ends nothing, and "?!" counts
  // once, for its last character. A mark before a line feed is not counted, so this suits text on
  // one line.
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '.' || c == '?' || c == '!') && (i + 1 == text.size() || text[i + 1] == ' ')) ++n;
  }
  return n;
}

// Printable ASCII on one line, no surrounding blanks, no markup characters, no heading or list
// marker in front.
void expectPlainLine(std::string_view text, const std::string& what) {
  // ASSERT leaves this function when the text is empty, since front() and back() below need at
  // least one character. The calling test goes on.
  ASSERT_FALSE(text.empty()) << what;
  for (const char c : text) {
    // The range ends below DEL and starts at the space, so it rules out line feeds and tabs as
    // well as other scripts. The cast prints a byte such as 0xC3 as 195 and not as a negative
    // number where char is signed.
    EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << what << ": byte " << int(static_cast<unsigned char>(c));
  }
  EXPECT_NE(text.front(), ' ') << what;
  EXPECT_NE(text.back(), ' ') << what;
  EXPECT_EQ(text.find_first_of("<>`*|"), std::string_view::npos) << what;
  EXPECT_NE(text.front(), '#') << what;
  EXPECT_NE(text.front(), '-') << what;
}

// These limits describe the prose as it stands. Editing a curated summary or body can fail them
// without any code being wrong, and the numbers must then change with the text.
TEST_F(SeedCatalogueTest, CuratedProseShapes) {
  for (std::size_t p = 0; p < 70; ++p) {
    const Content& c = catalogue()[p];
    const std::string at = "position " + std::to_string(p);
    const bool essay = p == 69;

    expectPlainLine(c.summary, at + " summary");
    // || binds tighter than ?:, so position 2 and the essay have two sentences and the other
    // summaries one.
    EXPECT_EQ(sentences(c.summary), p == 2 || essay ? 2 : 1) << at << ": " << c.summary;
    EXPECT_NE(std::string_view(".?!").find(c.summary.back()), std::string_view::npos) << at;
    EXPECT_GE(c.summary.size(), 49u) << at;
    EXPECT_LE(c.summary.size(), 143u) << at;

    const auto paras = paragraphs(c.body);
    // The essay has 11 paragraphs, the first eight articles have three, and the rest are a single
    // paragraph.
    EXPECT_EQ(paras.size(), essay ? 11u : (p < 8 ? 3u : 1u)) << at;
    for (const std::string_view para : paras) expectPlainLine(para, at + " body");
    if (essay) {
      EXPECT_EQ(c.body.size(), 3160u);
      EXPECT_TRUE(c.body.starts_with("I ")) << "first person";
      EXPECT_NE(c.body.find(" I "), std::string::npos) << "first person";
    } else {
      EXPECT_GE(c.body.size(), 400u) << at;
      EXPECT_LE(c.body.size(), 604u) << at;
    }
  }
}

TEST_F(SeedCatalogueTest, GeneratedArticlesFollowTheirTopicAndAge) {
  const std::string lead =
      "The useful habit is to keep the command, the reason, and the rollback "
      "path close together. ";
  for (std::size_t p = 70; p < catalogue().size(); ++p) {
    const Content& c = catalogue()[p];
    // The topic is picked by position in the whole catalogue, not by count within the generated
    // part: the first generated article, at 70, takes topic 4 and not topic 0.
    const SeedTopic& row = topics[p % 6];
    const std::string at = "position " + std::to_string(p);
    EXPECT_EQ(c.category, row.category) << at;
    EXPECT_NE(c.title.find(row.topic), std::string::npos) << at;

    // The ages run from 200 to 379 days and start over at positions 180, 360 and 540.
    expectReadDuringBuild(c.createdAt, static_cast<std::int64_t>(p % 180) + 200, at);
    ASSERT_TRUE(c.publishedAt.has_value()) << at;
    // Both distances are elapsed time from creation: the update comes after 2 hours and
    // publication after 12.
    EXPECT_EQ(c.publishedAt->unixSeconds() - c.createdAt.unixSeconds(), 12 * 3600) << at;
    EXPECT_EQ(c.updatedAt.unixSeconds() - c.createdAt.unixSeconds(), 2 * 3600) << at;

    // 278 bytes with the two-byte placeholder in place of the topic.
    EXPECT_EQ(c.body.size() - row.topic.size() + 2, 278u) << at;
    const auto paras = paragraphs(c.body);
    // ASSERT, because both paragraphs are indexed below.
    ASSERT_EQ(paras.size(), 2u) << at;
    EXPECT_EQ(paras[0], "This generated demo article explores a " + std::string(row.topic) +
                            " from a Linux-first engineering perspective.")
        << at;
    ASSERT_TRUE(paras[1].starts_with(lead)) << at;
    // The parts add up to the 278 bytes above: 83 fixed bytes around the topic, 2 for the
    // placeholder, 2 for the blank line, 91 for the lead and 100 for this closing sentence.
    const std::string_view closing = paras[1].substr(lead.size());
    EXPECT_EQ(closing.size(), 100u) << at;
    EXPECT_EQ(sentences(closing), 1) << at;
    EXPECT_EQ(closing.back(), '.') << at;
  }
}

TEST_F(SeedCatalogueTest, SlugsBadgesAndCategoriesAcrossTheCatalogue) {
  std::set<std::string> slugs;
  std::set<std::string> badges;
  std::vector<std::string> categories;
  for (const Content& c : catalogue()) {
    EXPECT_TRUE(validSlug(c.slug)) << c.slug;
    // insert reports false in .second when the slug is already in the set, so the message names
    // the duplicate itself.
    EXPECT_TRUE(slugs.insert(c.slug).second) << "duplicate " << c.slug;
    badges.insert(c.badges->begin(), c.badges->end());
    // A vector with a search, not a set, because the order in which the categories first appear is
    // checked below; a set would sort them.
    if (std::find(categories.begin(), categories.end(), c.category) == categories.end()) {
      categories.push_back(c.category);
    }
  }
  EXPECT_EQ(slugs.size(), 560u);
  // Counts distinct badges over both parts of the catalogue, so a misspelt one shows up as a 78th.
  EXPECT_EQ(badges.size(), 77u);
  // No curated row carries these five badges, so they must come from the generated articles.
  for (const char* fromTopics : {"cli", "devops", "go", "productivity", "spring-boot"}) {
    EXPECT_TRUE(badges.contains(fromTopics)) << fromTopics;
  }
  EXPECT_EQ(categories, (std::vector<std::string>{"devops", "linux", "go", "java", "bash",
                                                  "tooling", "design", "workflow"}));
}

// Runs `build` twice until both runs fall within one second of the clock.
template <class Build>
std::pair<std::vector<Content>, std::vector<Content>> withinOneSecond(Build build) {
  // If the clock moved on to another second during the two builds, both results are thrown away
  // and built again. Two builds that together take a second or longer would keep the loop running
  // without end.
  for (;;) {
    const std::int64_t start = Time::now().unixSeconds();
    auto a = build();
    auto b = build();
    if (Time::now().unixSeconds() == start) return {std::move(a), std::move(b)};
  }
}

void expectSameTime(const Time& a, const Time& b, std::size_t p) {
  EXPECT_EQ(a, b) << p;
  // The offset is checked by itself, so the same instant written in another zone fails whatever ==
  // compares.
  EXPECT_EQ(a.offsetSeconds(), b.offsetSeconds()) << p;
}

// Dates carry whole seconds, so two builds that start and end within the same second must agree
// exactly, the generated dates included.
TEST(SeedCatalogue, TwoCataloguesInOneSecondCarryIdenticalDates) {
  const auto [a, b] = withinOneSecond(seedCatalogue);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t p = 0; p < a.size(); ++p) {
    expectSameTime(a[p].createdAt, b[p].createdAt, p);
    expectSameTime(a[p].updatedAt, b[p].updatedAt, p);
    expectSameTime(*a[p].publishedAt, *b[p].publishedAt, p);
  }
}

TEST(SeedCatalogue, CuratedDatesStayFixedWhileGeneratedOnesFollowTheClock) {
  const std::vector<Content> first = seedCatalogue();
  // Read after the first catalogue is complete, so none of its dates was taken in a later second.
  // Read before the build, the second could tick over during it, and the wait below might end
  // without the clock having moved past those dates.
  const std::int64_t second = Time::now().unixSeconds();
  while (Time::now().unixSeconds() == second) {
    // Waits for the next whole second, because dates without a fraction would otherwise come out
    // equal and fail the strict comparison below.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::vector<Content> later = seedCatalogue();
  for (std::size_t p = 0; p < 70; ++p) {
    expectSameTime(first[p].createdAt, later[p].createdAt, p);
    expectSameTime(first[p].updatedAt, later[p].updatedAt, p);
  }
  // A generated date is a fixed number of days before the build, so the later catalogue's date
  // must be later by the seconds that passed.
  for (std::size_t p = 70; p < first.size(); ++p) {
    EXPECT_GT(later[p].createdAt, first[p].createdAt) << p;
  }
}

TEST(SeedCatalogue, DaysBeforeKeepsTheLocalTimeOfDayAndDropsTheFraction) {
  struct Case {
    int year, month, day;
    std::int64_t days;
    int wantYear, wantMonth, wantDay;
  };
  const Case cases[] = {
      {2023, 3, 1, 1, 2023, 2, 28},    // last day of a short February
      {2024, 3, 1, 1, 2024, 2, 29},    // and of a leap-year one
      {2024, 1, 5, 10, 2023, 12, 26},  // across a year end
      {2024, 4, 1, 7, 2024, 3, 25},    // across the spring change where the zone has one
      {2024, 11, 1, 7, 2024, 10, 25},  // and across the autumn change
  };
  for (const Case& c : cases) {
    // The 0.7 seconds are there to be dropped: the result must have no nanoseconds.
    const Time from = Time::local(localInstant(c.year, c.month, c.day, 10, 30, 15), 700'000'000);
    const Time got = daysBefore(from, c.days);
    const std::chrono::year_month_day want{std::chrono::year{c.wantYear},
                                           std::chrono::month{static_cast<unsigned>(c.wantMonth)},
                                           std::chrono::day{static_cast<unsigned>(c.wantDay)}};
    const LocalCivil civil = localCivil(got);
    EXPECT_EQ(civil.date, sys_days{want}) << c.year << "-" << c.month << "-" << c.day;
    // 37,815 seconds, the same 10:30:15 as the start. Taking off 7 times 86,400 seconds would miss
    // it across a zone change: in Berlin, 1 April 2024 would lead back to 09:30:15 on 25 March,
    // and 1 November to 11:30:15 on 25 October.
    EXPECT_EQ(civil.secondOfDay, 10 * 3600 + 30 * 60 + 15) << c.year << "-" << c.month;
    EXPECT_EQ(got.nanos(), 0);
    EXPECT_TRUE(got.isLocal());
  }
}

// Whether `zone` has a different offset in January and July; TZ is restored afterwards.
bool zoneHasDaylightSaving(const char* zone) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may change or release the text that getenv points to.
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", zone, 1);
  // localtime_r is not required to look at TZ again by itself, so the new zone is loaded here, and
  // the old one again at the end.
  tzset();
  // January and July lie on opposite sides of a daylight saving change in either hemisphere, so
  // the order of the two offsets does not matter.
  const auto offsetOn = [](int month) {
    const std::time_t t = localInstant(2024, month, 15, 12, 0, 0);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
  };
  const bool differs = offsetOn(1) != offsetOn(7);
  // An unset TZ and an empty one are different: unset means the system's own zone. The variable is
  // therefore removed again if it was not there before.
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  return differs;
}

// This test binary again, with TZ set from the start, running every other test.
int runSuiteUnder(const std::string& zone) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The old TZ is left out so that the one added below is the only one. Without GTEST_OUTPUT the
    // child does not write over this process's own report file.
    if (!entry.starts_with("TZ=") && !entry.starts_with("GTEST_OUTPUT=")) env.emplace_back(entry);
  }
  env.push_back("TZ=" + zone);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, so env must not grow or be destroyed until the
  // child has been started.
  for (auto& e : env) envp.push_back(e.data());
  // posix_spawn finds the end of the list by this null pointer.
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  // Leaves out the test that calls this function; otherwise each child would start children of its
  // own without end.
  std::string filter = "--gtest_filter=-SeedZones.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns an error number directly and does not rely on errno, so any value but 0
  // means that no child is running.
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal gives -1, as does a failed start or wait, so 0 means that it ran to
  // a normal exit with status 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SeedZones, EveryCheckPassesUnderUtcAndUnderADaylightSavingZone) {
  // Checks the zones first. Without zone data Europe/Berlin would behave like UTC, and the second
  // run would pass without having met a single zone change.
  ASSERT_FALSE(zoneHasDaylightSaving("UTC"));
  ASSERT_TRUE(zoneHasDaylightSaving("Europe/Berlin")) << "zone data for Europe/Berlin missing";
  EXPECT_EQ(runSuiteUnder("UTC"), 0);
  EXPECT_EQ(runSuiteUnder("Europe/Berlin"), 0);
}

}  // namespace
}  // namespace vemra
