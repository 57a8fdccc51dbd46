// bench/scale's helper: makes a content file of a given size, and measures one start of the
// in-memory store from it (time, RSS after it, peak RSS) and then saves, each as a process of its
// own so that the memory figures are the start's alone.
//   vemra_scale make FILE ARTICLES REVISIONS JOURNAL   the seed's articles repeated up to ARTICLES,
//                                                      REVISIONS in the history, then JOURNAL
//                                                      saves' records in the journal, as a kill
//                                                      leaves them
//   vemra_scale large FILE SAVES                       the seed, then SAVES saves of one article
//                                                      with a body of 1 MiB
//   vemra_scale load FILE SAVES                        one start, then SAVES saves one at a time
//   vemra_scale parts FILE                             where a start's memory goes
// "load" prints one line: file_bytes journal_bytes start_s rss_kib peak_kib save_median_ms
// save_max_ms. "parts" prints the heap bytes each part of a start holds once built (malloc's count
// of bytes in use, before and after) and the peak RSS reached by then.

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "content/content_file.hpp"
#include "content/content_journal.hpp"
#include "content/content_json.hpp"
#include "content/content_origin.hpp"
#include "content/content_query.hpp"
#include "content/search_index.hpp"
#include "content/seed.hpp"
#include "history_file.hpp"
#include "json/json_writer.hpp"
#include "store/content_mirror.hpp"
#include "store/memory_store.hpp"
#include "store/revision_index.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using Clock = std::chrono::steady_clock;

long fileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

// The seed's articles repeated, each copy's slug numbered, until there are `count`.
std::vector<Content> articles(std::size_t count) {
  const std::vector<Content> seed = seedCatalogue();
  std::vector<Content> out;
  out.reserve(count);
  for (std::size_t i = 0; out.size() < count; ++i) {
    Content c = seed[i % seed.size()];
    if (i >= seed.size()) c.slug += "-" + std::to_string(i / seed.size());
    out.push_back(std::move(c));
  }
  return out;
}

// Saves `count` edits of the store's articles in turn; the time of each in milliseconds.
std::vector<double> save(MemoryStore& store, long count) {
  const auto items = store.snapshot()->items();
  std::vector<double> times;
  for (long i = 0; i < count; ++i) {
    Content c = *items[static_cast<std::size_t>(i) % items.size()];
    c.title = "Saved " + std::to_string(i);
    const auto start = Clock::now();
    const auto saved = store.update(std::move(c), {}, nullptr);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!saved) {
      std::fprintf(stderr, "save failed: %s\n", saved.error().message.c_str());
      std::exit(1);
    }
  }
  return times;
}

// Writes `count` records to the file's journal as saves of its articles in turn would, as a kill
// leaves them: not yet in the content file.
bool addJournal(const std::string& path, long count) {
  auto text = realFileSystem().readFile(path);
  if (!text) return false;
  auto stored = decodeContentFile(*text);
  if (!stored || stored->articles.empty()) return false;
  std::string journal;
  for (long i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) % stored->articles.size();
    Content saved = stored->articles[at];
    saved.id = at + 1;
    saved.title = "Saved " + std::to_string(i);
    ContentRevision revision{saved.id, "updated", saved.updatedAt, {}, {}};
    json::Writer w(revision.snapshot);
    writeContent(w, saved);
    const auto position =
        static_cast<std::uint64_t>(stored->history.size()) + static_cast<std::uint64_t>(i);
    if (!encodeJournalRecord(journal, position, revision)) return false;
  }
  return static_cast<bool>(replaceFile(realFileSystem(), journalPathOf(path), journal));
}

int make(const std::string& path, long count, long revisions, long journal) {
  {
    auto store = openMemoryStore(articles(static_cast<std::size_t>(count)), path);
    if (!store) return std::fprintf(stderr, "%s\n", store.error().message.c_str()), 1;
  }
  if (revisions > 0 && !bench::addRevisions(path, revisions)) return 1;
  return journal == 0 || addJournal(path, journal) ? 0 : 1;
}

// The seed's file after `saves` saves of its first article with a body of 1 MiB, each save's body
// a little different, as an author's work on one long article leaves its history.
int large(const std::string& path, long saves) {
  auto store = openMemoryStore(seedCatalogue(), path);
  if (!store) return std::fprintf(stderr, "%s\n", store.error().message.c_str()), 1;
  Content c = *(*store)->snapshot()->items().front();
  std::string body;
  for (std::size_t line = 0; body.size() < (1 << 20); ++line) {
    body += "Line " + std::to_string(line) + " of a long article about pipes, quotes and shells.\n";
  }
  body.resize(1 << 20);
  for (long i = 0; i < saves; ++i) {
    c.body = body;
    c.body.replace(0, std::to_string(i).size(), std::to_string(i));
    const auto saved = (*store)->update(c, {}, nullptr);
    if (!saved) return std::fprintf(stderr, "save failed: %s\n", saved.error().message.c_str()), 1;
  }
  return 0;  // the store writes its content file as it goes
}

int load(const std::string& path, long saves) {
  const long journalBytes = fileBytes(path + ".journal");
  const auto start = Clock::now();
  auto store = openMemoryStore({}, path);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!store) return std::fprintf(stderr, "%s\n", store.error().message.c_str()), 1;
  const long rss = statusKiB("VmRSS:"), peak = statusKiB("VmHWM:");
  std::vector<double> times = save(**store, saves);
  std::sort(times.begin(), times.end());
  const double median = times.empty() ? 0 : times[times.size() / 2];
  const double longest = times.empty() ? 0 : times.back();
  std::printf("%ld %ld %.3f %ld %ld %.2f %.2f\n", fileBytes(path), journalBytes, seconds, rss, peak,
              median, longest);
  std::fflush(stdout);
  std::_Exit(0);  // no rewrite at the end: the next load finds the file as made
}

// Heap bytes in use now, mapped blocks included.
long heapBytes() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);  // small blocks and mapped ones
}

int parts(const std::string& path) {
  const auto report = [](const char* part, long bytes) {
    std::printf("%-44s %8.1f MiB  (peak RSS so far %.1f MiB)\n", part,
                static_cast<double>(bytes) / (1 << 20),
                static_cast<double>(statusKiB("VmHWM:")) / 1024);
  };
  long before = heapBytes();
  auto text = realFileSystem().readFile(path);
  if (!text) return std::fprintf(stderr, "%s\n", text.error().message.c_str()), 1;
  report("file text", heapBytes() - before);
  before = heapBytes();
  auto stored = decodeContentFile(*text);
  if (!stored) return std::fprintf(stderr, "%s\n", stored.error().message.c_str()), 1;
  report("decoded records (tree freed)", heapBytes() - before);
  text->clear();
  text->shrink_to_fit();
  std::vector<ContentRevision> history = std::move(stored->history);
  before = heapBytes();
  const auto state = loadedState(std::move(*stored));
  report("state: articles and search index", heapBytes() - before);
  before = heapBytes();
  const auto search = SearchIndex::of(state->items());
  report("  of which a search index", heapBytes() - before);
  before = heapBytes();
  ContentFileMirror mirror(path, realFileSystem());
  std::vector<ContentFileMirror::Element> encoded;
  for (const ContentRevision& revision : history) encoded.push_back(mirror.append(revision));
  mirror.seal();
  report("history encoded for the file", heapBytes() - before);
  before = heapBytes();
  const auto indexed = indexedHistory(std::move(history), encoded);
  report("revision index, sharing the encoded history", heapBytes() - before);
  std::printf("%-40s %8.1f MiB\n", "peak RSS", static_cast<double>(statusKiB("VmHWM:")) / 1024);
  std::printf("%-40s %8.1f MiB\n", "file", static_cast<double>(fileBytes(path)) / (1 << 20));
  return 0;
}

}  // namespace
}  // namespace vemra

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 6) {
    return vemra::make(argv[2], std::atol(argv[3]), std::atol(argv[4]), std::atol(argv[5]));
  }
  if (mode == "large" && argc == 4) return vemra::large(argv[2], std::atol(argv[3]));
  if (mode == "load" && argc == 4) return vemra::load(argv[2], std::atol(argv[3]));
  if (mode == "parts" && argc == 3) return vemra::parts(argv[2]);
  std::fprintf(
      stderr,
      "usage: %s make FILE ARTICLES REVISIONS JOURNAL | large FILE SAVES | load FILE SAVES | "
      "parts FILE\n",
      argv[0]);
  return 2;
}
