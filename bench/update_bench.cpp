// One accepted update with a content file holding 0, 1,000 and 10,000 revisions, next to a plain
// write and fsync of as many bytes as that update writes: the ratio of the two times is what the
// update costs beyond the file write itself. The files live in VEMRA_BENCH_DIR, or the working
// directory, so that they are on the disk being measured.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "content/content_query.hpp"
#include "content/seed.hpp"
#include "history_file.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

// The benchmarks' files, in a directory of their own, made when first needed and removed when the
// program ends.
class BenchDirectory {
 public:
  BenchDirectory() = default;
  BenchDirectory(const BenchDirectory&) = delete;
  BenchDirectory& operator=(const BenchDirectory&) = delete;
  ~BenchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() {
    if (path_.empty()) {
      const char* base = std::getenv("VEMRA_BENCH_DIR");
      std::string pattern = std::string(base && *base ? base : ".") + "/vemra-bench-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      path_ = std::move(pattern);
    }
    return path_;
  }

 private:
  std::string path_;
};

BenchDirectory benchDirectory;

// Flushes a file to the disk, so that its writing is not left to whatever syncs next.
void syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) std::abort();
  ::close(fd);
}

std::size_t fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// A content file of the seed catalogue with `revisions` revisions; made once per count.
const std::string& preparedFile(std::int64_t revisions) {
  static std::map<std::int64_t, std::string> made;
  auto& path = made[revisions];
  if (!path.empty()) return path;
  path = benchDirectory.path() + "/prepared-" + std::to_string(revisions) + ".json";
  if (!openMemoryStore(seedCatalogue(), path) || !bench::addRevisions(path, revisions))
    std::abort();
  return path;
}

const std::string kSlug = "lab-note-180-developer-workstation";

// Each update starts from the prepared file, so that every one finds exactly that many
// revisions; the reload is not timed.
void BM_Update(benchmark::State& state) {
  const std::string& prepared = preparedFile(state.range(0));
  const std::string path = benchDirectory.path() + "/content.json";
  std::size_t written = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(prepared, path, std::filesystem::copy_options::overwrite_existing);
    syncFile(path);
    auto store = openMemoryStore({}, path);
    if (!store) {
      state.SkipWithError(store.error().message.c_str());
      break;
    }
    Content c = findArticle(*(*store)->snapshot(), kSlug).value();
    c.title = "Changed " + std::to_string(++round);
    state.ResumeTiming();

    const auto saved = (*store)->update(std::move(c), {}, nullptr);

    state.PauseTiming();
    if (!saved) {
      state.SkipWithError(saved.error().message.c_str());
      break;
    }
    written = fileSize(path);
    store->reset();
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_Update)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("revisions")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The yardstick: as many bytes as BM_Update's file after its update, written whole and synced.
void BM_WriteAndSync(benchmark::State& state) {
  const std::string& prepared = preparedFile(state.range(0));
  const std::string path = benchDirectory.path() + "/plain.bin";
  // As many bytes as the same update leaves in the file: made once, not timed.
  std::string bytes;
  {
    std::filesystem::copy_file(prepared, path, std::filesystem::copy_options::overwrite_existing);
    auto store = openMemoryStore({}, path);
    if (!store) std::abort();
    Content c = findArticle(*(*store)->snapshot(), kSlug).value();
    c.title = "Changed 1";
    if (!(*store)->update(std::move(c), {}, nullptr)) std::abort();
    bytes.assign(fileSize(path), 'x');
  }
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WriteAndSync)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("revisions")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemra
