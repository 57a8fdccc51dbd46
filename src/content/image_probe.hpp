#pragma once
// What an uploaded image is, told from its own bytes: PNG, JPEG, GIF or WebP by their first
// bytes, the width and height from the header, and the end each format must have, so that a cut
// off upload is not kept. Nothing else (SVG above all, which can carry scripts) is an image here.
// Pure functions.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace vemra::content {

enum class ImageKind { Png, Jpeg, Gif, Webp };

// Neither side of an image may exceed this many pixels.
inline constexpr std::uint32_t kMaxImageSide = 12'000;

struct ImageFacts {
  ImageKind kind;
  std::uint32_t width;
  std::uint32_t height;
};

enum class ProbeFailure {
  Unsupported,  // none of the four formats
  Invalid,      // one of them by its first bytes, with a header cut short, lying or oversized
};

std::expected<ImageFacts, ProbeFailure> probeImage(std::string_view bytes);

// "image/png", "image/jpeg", "image/gif", "image/webp".
std::string_view mediaTypeOf(ImageKind kind);
// "png", "jpg", "gif", "webp": the extension of the image's address.
std::string_view extensionOf(ImageKind kind);
// The kind an address's extension names; none for any other extension.
std::optional<ImageKind> kindOfExtension(std::string_view extension);

}  // namespace vemra::content
