#pragma once
// Grows a content file's revision history for the benchmarks: each added revision is a snapshot
// of one of the file's articles, in turn, as an update writes it. The file is rewritten whole and
// synced.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "content/content_file.hpp"
#include "content/content_json.hpp"
#include "json/json_writer.hpp"
#include "support/layers.hpp"

namespace vemra::bench {

inline bool addRevisions(const std::string& path, std::int64_t revisions) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto stored = decodeContentFile(text.str());
  if (!stored || stored->articles.empty()) return false;
  for (std::int64_t i = 0; i < revisions; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) % stored->articles.size();
    Content snapshot = stored->articles[at];
    snapshot.id = at + 1;
    ContentRevision revision{snapshot.id, "updated", snapshot.updatedAt, {}, {}};
    json::Writer w(revision.snapshot);
    writeContent(w, snapshot);
    stored->history.push_back(std::move(revision));
  }
  std::string out;
  if (!encodeContentFile(out, stored->categories, stored->articles, stored->history)) return false;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return synced;
}

}  // namespace vemra::bench
