/*
 * Does file work through POSIX calls and builds a durable whole-file replacement on top of it.
 * replaceFile runs its steps through whichever FileSystem it is given, and realFileSystem hands
 * out the shared POSIX one. Their order matters: path itself changes only at the rename, after the
 * new content has been written and flushed to a temporary. Failed system calls become errors built
 * from errno. Path cleaning is purely textual and never asks the file system.
 */
#include "base/files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/secrets.hpp"

namespace vemra {
namespace {

// Reads errno itself, so it must run right after the failing call; callers that still have a
// descriptor to close build the error first.
std::unexpected<Error> failSystem(std::string_view operation, std::string_view path) {
  return std::unexpected(systemError(operation, path, errno));
}

// Closes fd, keeping the first error: a failed close can be the first sign of a lost write.
Status closeFile(int fd, const std::string& path) {
  if (::close(fd) != 0) return failSystem("close", path);
  return {};
}

// Writes every piece in order with as few calls as the kernel allows.
Status writeAll(int fd, const std::string& path, std::span<const std::string_view> pieces) {
  std::vector<iovec> rest;
  rest.reserve(pieces.size());
  for (const std::string_view piece : pieces) {
    // An empty piece must not get in: the loop below advances only while it has written bytes to
    // hand out, so a trailing empty one would keep next short of the end, with writev returning 0
    // forever.
    if (!piece.empty()) rest.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t next = 0;  // the first piece not yet written completely
  while (next < rest.size()) {
    // writev refuses more than IOV_MAX pieces in one call, so a longer list goes out in several
    // rounds.
    const int count = static_cast<int>(std::min<std::size_t>(rest.size() - next, IOV_MAX));
    const ssize_t n = ::writev(fd, rest.data() + next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failSystem("write", path);
    }
    // The kernel may stop anywhere, even inside a piece. With pieces of 5 and 10 bytes and n = 8,
    // the first is used up and next moves to 1; the second gives 3 and keeps its last 7 for the
    // next round.
    for (auto written = static_cast<std::size_t>(n); written > 0;) {
      iovec& piece = rest[next];
      const std::size_t taken = std::min(written, piece.iov_len);
      piece.iov_base = static_cast<char*>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      written -= taken;
      if (piece.iov_len == 0) ++next;
    }
  }
  return {};
}

// Opens path with flags and flushes what it names to stable storage.
Status syncOpened(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return failSystem("open", path);
  Status synced;
  // fsync acts on the file, not on the descriptor that wrote it, so a fresh one serves after the
  // writer has closed its own.
  if (::fsync(fd) != 0) synced = failSystem("sync", path);
  ::close(fd);  // the sync has already reported what matters
  return synced;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class PosixFileSystem final : public FileSystem {
 public:
  bool exists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }

  Result<std::string> readFile(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failSystem("open", path);
    std::string content;
    struct stat st {};
    // The size only saves reallocations; the loop below reads until end of file, so a file that
    // grows or reports size 0 is still read whole.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      content.reserve(static_cast<std::size_t>(st.st_size));
    }
    char chunk[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        auto failed = failSystem("read", path);
        ::close(fd);
        return failed;
      }
      content.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);  // read-only: nothing can be lost on close
    return content;
  }

  Status createDirectories(const std::string& path, unsigned mode) override {
    if (isDirectory(path)) return {};
    if (exists(path)) return std::unexpected(systemError("mkdir", path, ENOTDIR));
    // Parents come first, by recursion: "/a/b" asks for "/a", which asks for "/", which exists and
    // ends it. A relative path ends at its first segment, which has no slash.
    if (const auto slash = path.find_last_of('/'); slash != std::string::npos) {
      const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
      if (auto made = createDirectories(parent, mode); !made) return made;
    }
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
      // Another process may have created it in the meantime.
      if (errno == EEXIST && isDirectory(path)) return {};
      return failSystem("mkdir", path);
    }
    return {};
  }

  Status createFile(const std::string& path, unsigned mode) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) return failSystem("open", path);
    return closeFile(fd, path);
  }

  Status writeFile(const std::string& path, std::string_view bytes) override {
    return writePieces(path, std::span(&bytes, 1));
  }

  Status writePieces(const std::string& path, std::span<const std::string_view> pieces) override {
    // Without O_CREAT a missing file is an error, so createFile has to come first. O_TRUNC drops
    // the old content at once, and a write that fails midway leaves only a part; replaceFile
    // therefore aims this at its temporary.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failSystem("open", path);
    if (Status written = writeAll(fd, path, pieces); !written) {
      ::close(fd);
      return written;
    }
    return closeFile(fd, path);
  }

  Status appendFile(const std::string& path, std::string_view bytes) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failSystem("open", path);
    if (Status written = writeAll(fd, path, std::span(&bytes, 1)); !written) {
      ::close(fd);
      return written;
    }
    return closeFile(fd, path);
  }

  Status syncFile(const std::string& path) override {
    return syncOpened(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }

  Status removeFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return failSystem("remove", path);
    return {};
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return failSystem("rename", from + " " + to);
    return {};
  }

  Status syncDirectory(const std::string& path) override {
    return syncOpened(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
};

}  // namespace

Status FileSystem::writePieces(const std::string& path, std::span<const std::string_view> pieces) {
  std::string joined;
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  joined.reserve(size);
  for (const std::string_view piece : pieces) joined.append(piece);
  return writeFile(path, joined);
}

FileSystem& realFileSystem() {
  // Built on the first call, which C++ makes thread-safe, and shared by all callers.
  static PosixFileSystem fs;
  return fs;
}

std::string cleanPath(std::string_view path) {
  const bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> segments;
  // Leading ".." segments of a relative path cannot be folded and stay.
  std::size_t fixed = 0;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (segment.empty() || segment == ".") continue;
    // fixed counts the ".." segments kept at the front, which no later ".." may remove.
    // "../a/./b//../c" keeps "..", pushes a and b, drops b again and ends as "../a/c"; "../.."
    // stays whole, while "/../a" becomes "/a".
    if (segment == "..") {
      if (segments.size() > fixed) {
        segments.pop_back();
      } else if (!rooted) {
        segments.push_back(segment);
        ++fixed;
      }
      continue;
    }
    segments.push_back(segment);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  return out.empty() ? "." : out;
}

std::string directoryOf(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The slash is kept so that the directory of "/x" is "/"; an empty text would clean to ".".
  return cleanPath(path.substr(0, slash + 1));
}

namespace {

constexpr std::size_t kTemporaryRandomBytes = 8;

// path + ".tmp-" and 16 random hexadecimal digits: nobody else can put a file or link there first.
Result<std::string> temporaryName(const std::string& path) {
  unsigned char bytes[kTemporaryRandomBytes];
  if (auto drawn = secureRandom(bytes); !drawn) return std::unexpected(std::move(drawn.error()));
  constexpr char kHex[] = "0123456789abcdef";
  std::string name = path + ".tmp-";
  for (const unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 0x0f];
  }
  return name;
}

}  // namespace

Status replaceFile(FileSystem& fs, const std::string& path,
                   std::span<const std::string_view> pieces) {
  const std::string dir = directoryOf(path);
  if (dir != ".") {
    if (auto made = fs.createDirectories(dir, 0755); !made) return made;
  }
  const auto temporary = temporaryName(path);
  if (!temporary) return std::unexpected(temporary.error());
  // A failure here returns without removing anything, since the name may belong to another
  // process's file.
  if (auto created = fs.createFile(*temporary, 0644); !created) return created;
  Status replaced;
  try {
    replaced = fs.writePieces(*temporary, pieces);
    // The sync must precede the rename: otherwise a crash could leave path naming a file whose
    // content never reached the disk.
    if (replaced) replaced = fs.syncFile(*temporary);
    if (replaced) replaced = fs.rename(*temporary, path);
  } catch (...) {
    // A throw (a failed allocation) is a failure path too.
    static_cast<void>(fs.removeFile(*temporary));
    throw;
  }
  if (!replaced) {
    // The write's own error is what matters; a temporary that cannot be removed is harmless.
    static_cast<void>(fs.removeFile(*temporary));
    return replaced;
  }
  return fs.syncDirectory(dir);
}

}  // namespace vemra
