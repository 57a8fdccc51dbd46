#pragma once
// Where the images of articles are kept, by name: "<sha256 of the bytes>.<extension>", so that
// the same bytes uploaded twice are one file under one address. Kept images are never changed;
// nothing removes one on its own. Implementations are safe for concurrent use.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/files.hpp"
#include "content/image_probe.hpp"

namespace vemra::store {

enum class MediaPut {
  Stored,   // kept now
  Present,  // kept already under that name
  Full,     // the store's room is spent; nothing kept
};

class MediaStore {
 public:
  virtual ~MediaStore() = default;
  // Keeps bytes under name, which must be a media name of those bytes.
  virtual Result<MediaPut> put(const std::string& name, std::string_view bytes) = 0;
  // The bytes kept under name; none when nothing is.
  virtual Result<std::optional<std::shared_ptr<const std::string>>> get(
      const std::string& name) = 0;
};

// The kind a media name ("<64 lower-case hex digits>.<extension>") names; none for anything else.
std::optional<content::ImageKind> mediaNameKind(std::string_view name);
// The media name of bytes of the given kind.
Result<std::string> mediaNameOf(std::string_view bytes, content::ImageKind kind);

// Files in folder, each written whole (create, write, sync, rename, sync the folder), so that a
// stop at any instant leaves only whole files under media names; only the names are held in
// memory. A missing folder is made with the first image.
Result<std::unique_ptr<MediaStore>> openMediaFolder(FileSystem& fs, const std::string& folder);
// In memory only, holding at most limit bytes of images.
std::unique_ptr<MediaStore> mediaInMemory(std::size_t limit);

}  // namespace vemra::store
