/*
 * Keeps image bytes under digest-based names, either as files in a folder or in a size-limited
 * map. The folder version answers whether a name is kept from a set of names, filled by a
 * directory listing at opening and extended by each successful put, and reads the file itself on
 * every get. One name check decides which directory entries count as images.
 */
#include "store/media_store.hpp"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>

#include "base/sha256.hpp"

namespace vemra::store {
namespace {

constexpr std::size_t kDigestDigits = 64;

class MediaFolder final : public MediaStore {
 public:
  MediaFolder(FileSystem& fs, std::string folder, std::set<std::string> names)
      : fs_(fs), folder_(std::move(folder)), names_(std::move(names)) {}

  Result<MediaPut> put(const std::string& name, std::string_view bytes) override {
    // The lock is released before the write, so a slow disk holds up no other call. Two puts of
    // one new name may therefore both write and both answer Stored.
    if (kept(name)) return MediaPut::Present;
    if (auto written = replaceFile(fs_, pathOf(name), bytes); !written) {
      return std::unexpected(written.error());
    }
    const std::scoped_lock lock(mutex_);
    // Added only after the write succeeded: a failed put leaves the name unknown, and a later put
    // tries again.
    names_.insert(name);
    return MediaPut::Stored;
  }

  Result<std::optional<std::shared_ptr<const std::string>>> get(const std::string& name) override {
    if (!kept(name)) return std::nullopt;
    auto bytes = fs_.readFile(pathOf(name));
    // A kept name whose file cannot be read is an error, distinct from the empty answer for an
    // unknown name.
    if (!bytes) return std::unexpected(bytes.error());
    return std::make_shared<const std::string>(std::move(*bytes));
  }

 private:
  bool kept(const std::string& name) {
    const std::scoped_lock lock(mutex_);
    return names_.contains(name);
  }
  std::string pathOf(const std::string& name) const { return folder_ + "/" + name; }

  // Held by reference, so it must outlive the store.
  FileSystem& fs_;
  const std::string folder_;
  std::mutex mutex_;
  std::set<std::string> names_;
};

class MediaMemory final : public MediaStore {
 public:
  explicit MediaMemory(std::size_t limit) : limit_(limit) {}

  Result<MediaPut> put(const std::string& name, std::string_view bytes) override {
    const std::scoped_lock lock(mutex_);
    // Checked before the room, so a repeated image answers Present even when the store is full.
    if (files_.contains(name)) return MediaPut::Present;
    // used_ never exceeds limit_, so the subtraction cannot wrap. With a limit of 100 and 70 used,
    // 30 bytes fit and 31 answer Full.
    if (bytes.size() > limit_ - used_) return MediaPut::Full;
    files_.emplace(name, std::make_shared<const std::string>(bytes));
    used_ += bytes.size();
    return MediaPut::Stored;
  }

  Result<std::optional<std::shared_ptr<const std::string>>> get(const std::string& name) override {
    const std::scoped_lock lock(mutex_);
    const auto found = files_.find(name);
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }

 private:
  const std::size_t limit_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> files_;
  std::size_t used_ = 0;
};

}  // namespace

std::optional<content::ImageKind> mediaNameKind(std::string_view name) {
  // The shortest name to pass has 66 characters: 64 digits, the dot and one more. The size test
  // comes first, keeping the index in range.
  if (name.size() < kDigestDigits + 2 || name[kDigestDigits] != '.') return std::nullopt;
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (!std::all_of(name.begin(), name.begin() + kDigestDigits, hex)) return std::nullopt;
  return content::kindOfExtension(name.substr(kDigestDigits + 1));
}

Result<std::string> mediaNameOf(std::string_view bytes, content::ImageKind kind) {
  auto digest = sha256Hex(bytes);
  if (!digest) return std::unexpected(digest.error());
  return *digest + "." + std::string(content::extensionOf(kind));
}

Result<std::unique_ptr<MediaStore>> openMediaFolder(FileSystem& fs, const std::string& folder) {
  // Temporary siblings a stop left behind are no media names and stay unseen. A missing folder
  // is made by the first image written into it.
  std::set<std::string> names;
  if (!fs.exists(folder)) return std::make_unique<MediaFolder>(fs, folder, std::move(names));
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (mediaNameKind(name) && entry.is_regular_file()) names.insert(name);
  }
  if (ec) return std::unexpected(systemError("list", folder, ec.value()));
  return std::make_unique<MediaFolder>(fs, folder, std::move(names));
}

std::unique_ptr<MediaStore> mediaInMemory(std::size_t limit) {
  return std::make_unique<MediaMemory>(limit);
}

}  // namespace vemra::store
