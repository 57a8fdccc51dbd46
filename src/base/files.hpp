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

#include "base/error.hpp"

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
  // Creates an empty file at path with the given permission bits (before the file-creation
  // mask). Fails when anything exists at path already; a symbolic link there counts as existing
  // and is never followed.
  virtual Status createFile(const std::string& path, unsigned mode) = 0;
  // Writes all of bytes as the whole content of the existing file at path, not through a symbolic
  // link.
  virtual Status writeFile(const std::string& path, std::string_view bytes) = 0;
  // The same with the bytes given in pieces, written one after another. This one joins them and
  // calls writeFile; a file system that can write them as they are does so.
  virtual Status writePieces(const std::string& path, std::span<const std::string_view> pieces);
  // Writes bytes after the end of the existing file at path, not through a symbolic link. A
  // failure may leave any first part of them behind.
  virtual Status appendFile(const std::string& path, std::string_view bytes) = 0;
  // Flushes the file's content to stable storage.
  virtual Status syncFile(const std::string& path) = 0;
  // Replaces `to` with `from` in one step.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Flushes the directory's entries (a rename into it, say) to stable storage.
  virtual Status syncDirectory(const std::string& path) = 0;
  // Removes the directory entry at path; a symbolic link is removed itself, never its target.
  virtual Status removeFile(const std::string& path) = 0;
};

// The process's real file system.
FileSystem& realFileSystem();

// The lexically cleaned form of path: doubled slashes collapsed, "." segments removed, ".."
// segments folded into the segment before them (or dropped at the root), no trailing slash;
// "." when nothing is left.
std::string cleanPath(std::string_view path);

// Everything up to the last slash of path, cleaned; "." when path has no slash.
std::string directoryOf(std::string_view path);

// Replaces the file at path whole and durably: creates its missing directories (0755), creates a
// new temporary sibling (0644) under a name no other process can predict (path + ".tmp-" and 16
// random hexadecimal digits), writes the pieces to it, syncs it, renames it over path and syncs
// the directory. On any failure, a throw of the file system included, the file at path is left as
// it was and the temporary sibling is removed; a file that another process put at the chosen name
// is left alone and fails the write.
Status replaceFile(FileSystem& fs, const std::string& path,
                   std::span<const std::string_view> pieces);
// The same for bytes in one piece.
inline Status replaceFile(FileSystem& fs, const std::string& path, std::string_view bytes) {
  return replaceFile(fs, path, std::span(&bytes, 1));
}

}  // namespace vemra
