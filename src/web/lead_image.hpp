#pragma once
// Images of an article's rendered body as documents read elsewhere need them. Its lead image for
// link previews: the first image of its rendered body, its address
// absolute, with its size when it is one of the site's own images. Sizes are read once per image
// from the media store and kept (an image never changes under its name), so a page view reads no
// image after the first.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "store/media_store.hpp"

namespace vemra::web {

struct LeadImage {
  std::string url;           // absolute
  std::uint32_t width = 0;   // 0: unknown
  std::uint32_t height = 0;  // 0: unknown
};

// The sizes of the site's own images, by media name; safe for concurrent use.
class MediaSizes {
 public:
  explicit MediaSizes(std::shared_ptr<store::MediaStore> media) : media_(std::move(media)) {}
  // The width and height of the image kept under name; none when no image is, or it cannot be
  // read now (asked again next time).
  std::optional<std::pair<std::uint32_t, std::uint32_t>> of(const std::string& name);

 private:
  // Enough for every image of a large site; past it sizes are read each time.
  static constexpr std::size_t kMostKept = 100'000;
  std::shared_ptr<store::MediaStore> media_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>> sizes_;
};

// The first <img> of bodyHtml (the Markdown renderer's output) with an http(s) address or one on
// this site ("/..." made absolute with base); none when it has no such image.
std::optional<LeadImage> leadImage(std::string_view bodyHtml, std::string_view base,
                                   MediaSizes& sizes);

// bodyHtml with the address of every image on this site ("/...") made absolute with base, for
// documents read away from the site (the feed).
std::string withAbsoluteImages(std::string_view bodyHtml, std::string_view base);

}  // namespace vemra::web
