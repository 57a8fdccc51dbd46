#pragma once
// Small builders shared by the store's tests: articles with chosen times, their compact JSON, and
// a fixed local zone with daylight saving (Central European), so that the offsets written are
// known and differ between winter and summer.

#include <stdlib.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "content/content.hpp"
#include "content/content_json.hpp"
#include "json/json_writer.hpp"
#include "support/layers.hpp"

namespace vemra::testing {

inline const bool kZoneSet = [] {
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  return true;
}();

// 2024-01-15T10:00:00Z, a winter instant (+01:00 locally).
constexpr std::int64_t kJan15 = 1705312800;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

// A local time the given number of hours after kJan15.
inline Time hoursAfter(std::int64_t hours) { return Time::local(kJan15 + hours * kHour); }

struct ArticleFields {
  std::string slug{};
  std::string category{};
  std::string status = "draft";
  std::vector<std::string> badges{};
  std::int64_t updatedHours = 0;  // after kJan15; created a day earlier
  std::string author{};
};

inline Content article(const ArticleFields& fields) {
  Content c;
  c.slug = fields.slug;
  c.title = "Title of " + fields.slug;
  c.summary = "Summary of " + fields.slug;
  c.body = "Body of " + fields.slug;
  c.status = fields.status;
  c.category = fields.category;
  c.badges = fields.badges;
  c.author = fields.author;
  c.updatedAt = hoursAfter(fields.updatedHours);
  c.createdAt = hoursAfter(fields.updatedHours - 24);
  return c;
}

inline std::string compactJson(const Content& c) {
  std::string out;
  json::Writer w(out);
  writeContent(w, c);
  return out;
}

inline std::vector<std::string> slugsOf(const std::vector<Content>& items) {
  std::vector<std::string> slugs;
  for (const Content& c : items) slugs.push_back(c.slug);
  return slugs;
}

// Files and directories in memory. Each operation can be made to fail once armed: a failing write
// leaves the first half of the bytes behind, as a full disk would. Its operations may run on
// several threads at once (the store appends to its journal while it rewrites its content file);
// tests read the members once the store has written what they look for.
class MemoryFileSystem : public FileSystem {
 public:
  using Files = std::map<std::string, std::string>;
  Files files;
  std::set<std::string> directories;
  std::set<std::string> synced;  // directories synced so far
  int failWrites = 0;            // how many further writes fail
  int failRenames = 0;           // how many further renames fail
  // Called as each write of a whole file (beforeWrite) or each append (beforeAppend) begins,
  // before it succeeds or fails: a test can hold it there.
  std::function<void()> beforeWrite;
  std::function<void()> beforeAppend;

  // The files as they are now, taken while no operation runs: what a crash would leave.
  Files snapshotFiles() {
    const std::lock_guard lock(mu_);
    return files;
  }

  bool exists(const std::string& path) override {
    const std::lock_guard lock(mu_);
    return files.contains(path) || directories.contains(path);
  }
  Result<std::string> readFile(const std::string& path) override {
    const std::lock_guard lock(mu_);
    const auto file = files.find(path);
    if (file == files.end()) return std::unexpected(systemError("open", path, ENOENT));
    return file->second;
  }
  Status createDirectories(const std::string& path, unsigned) override {
    const std::lock_guard lock(mu_);
    for (auto slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      directories.insert(path.substr(0, slash));
    }
    directories.insert(path);
    return {};
  }
  Status createFile(const std::string& path, unsigned) override {
    const std::lock_guard lock(mu_);
    if (files.contains(path)) return std::unexpected(systemError("open", path, EEXIST));
    files[path];
    return {};
  }
  Status writeFile(const std::string& path, std::string_view bytes) override {
    if (beforeWrite) beforeWrite();
    const std::lock_guard lock(mu_);
    if (failWrites > 0) {
      --failWrites;
      files[path] = bytes.substr(0, bytes.size() / 2);
      return std::unexpected(systemError("write", path, ENOSPC));
    }
    files[path] = bytes;
    return {};
  }
  // Fails like a write when armed, and on a file that does not exist.
  Status appendFile(const std::string& path, std::string_view bytes) override {
    if (beforeAppend) beforeAppend();
    const std::lock_guard lock(mu_);
    const auto file = files.find(path);
    if (file == files.end()) return std::unexpected(systemError("open", path, ENOENT));
    if (failWrites > 0) {
      --failWrites;
      file->second += bytes.substr(0, bytes.size() / 2);
      return std::unexpected(systemError("write", path, ENOSPC));
    }
    file->second += bytes;
    return {};
  }
  Status syncFile(const std::string&) override { return {}; }
  Status removeFile(const std::string& path) override {
    const std::lock_guard lock(mu_);
    files.erase(path);
    return {};
  }
  Status rename(const std::string& from, const std::string& to) override {
    const std::lock_guard lock(mu_);
    const auto file = files.find(from);
    if (failRenames > 0 || file == files.end()) {
      if (failRenames > 0) --failRenames;
      return std::unexpected(systemError("rename", from + " " + to, EACCES));
    }
    files[to] = std::move(file->second);
    files.erase(file);
    return {};
  }
  Status syncDirectory(const std::string& path) override {
    const std::lock_guard lock(mu_);
    synced.insert(path);
    return {};
  }

 private:
  std::mutex mu_;
};

}  // namespace vemra::testing
