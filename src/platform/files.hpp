#pragma once
// A small seam over the file-system calls the content file needs, so that tests can make a write
// or a rename fail and check what survives. Errors carry the operation, the path and the system's
// reason ("open data/content.json.tmp: permission denied").
//
// The POSIX implementation holds no state and is safe for concurrent use from any number of
// threads; a test implementation may choose otherwise.

#include <span>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vemra {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether a status query on path succeeds, symbolic links followed. Any failure (no such file,
  // a directory on the way that cannot be searched, a dangling link) counts as absence.
  virtual bool exists(const std::string& path) = 0;
  // The whole content of the file at path.
  virtual Result<std::string> readFile(const std::string& path) = 0;
  // Creates path and every missing parent with the given permission bits (before the process's
  // file-creation mask); directories that exist already are fine.
  virtual Status createDirectories(const std::string& path, unsigned mode) = 0;
  // Creates the file with the given permission bits or empties it, writes all of bytes and
  // flushes them to stable storage before closing it.
  virtual Status writeFile(const std::string& path, std::string_view bytes, unsigned mode) = 0;
  // The same with the bytes given in pieces, written one after another. This one joins them and
  // calls writeFile; a file system that can write them as they are does so.
  virtual Status writePieces(const std::string& path, std::span<const std::string_view> pieces,
                             unsigned mode);
  // Replaces `to` with `from` in one step.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Flushes the directory's entries (a rename into it, say) to stable storage.
  virtual Status syncDirectory(const std::string& path) = 0;
};

// The process's real file system.
FileSystem& realFileSystem();

// The lexically cleaned form of path: doubled slashes collapsed, "." segments removed, ".."
// segments folded into the segment before them (or dropped at the root), no trailing slash;
// "." when nothing is left.
std::string cleanPath(std::string_view path);

// Everything up to the last slash of path, cleaned; "." when path has no slash.
std::string directoryOf(std::string_view path);

// Replaces the file at path whole and durably: creates its missing directories (0755), writes
// bytes to the sibling path + ".tmp" (0644), which is synced before it is renamed over path, and
// then syncs the directory. On any failure the file at path is left as it was; the temporary
// sibling may remain.
Status replaceFile(FileSystem& fs, const std::string& path,
                   std::span<const std::string_view> pieces);
// The same for bytes in one piece.
inline Status replaceFile(FileSystem& fs, const std::string& path, std::string_view bytes) {
  return replaceFile(fs, path, std::span(&bytes, 1));
}

}  // namespace vemra
