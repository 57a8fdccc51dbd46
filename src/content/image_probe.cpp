/*
 * Picks a format by the leading bytes, then lets that format's probe check the structure and
 * locate the width and height. Every probe reports its size through `sized`, which applies the
 * common limits. Once a signature matches, any later failure is Invalid, and Unsupported is left
 * for bytes that match none. The byte readers do not check bounds, so each probe must check the
 * length before it reads.
 */
#include "content/image_probe.hpp"

#include <array>
#include <cstddef>

namespace vemra::content {
namespace {

using Probe = std::expected<ImageFacts, ProbeFailure>;

struct KindNames {
  ImageKind kind;
  std::string_view type;
  std::string_view extension;
};

// The entries must stay in the order of the enum, since the type and extension lookups use the
// enum value as an index.
constexpr std::array kKinds{
    KindNames{ImageKind::Png, "image/png", "png"},
    KindNames{ImageKind::Jpeg, "image/jpeg", "jpg"},
    KindNames{ImageKind::Gif, "image/gif", "gif"},
    KindNames{ImageKind::Webp, "image/webp", "webp"},
};

// The cast keeps bytes from 0x80 up positive; a signed char would spoil the shifts and ors built
// on this.
std::uint32_t byteAt(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t bigEndian16(std::string_view b, std::size_t i) {
  return byteAt(b, i) << 8 | byteAt(b, i + 1);
}
std::uint32_t bigEndian32(std::string_view b, std::size_t i) {
  return bigEndian16(b, i) << 16 | bigEndian16(b, i + 2);
}
std::uint32_t littleEndian16(std::string_view b, std::size_t i) {
  return byteAt(b, i) | byteAt(b, i + 1) << 8;
}
std::uint32_t littleEndian24(std::string_view b, std::size_t i) {
  return littleEndian16(b, i) | byteAt(b, i + 2) << 16;
}
std::uint32_t littleEndian32(std::string_view b, std::size_t i) {
  return littleEndian16(b, i) | littleEndian16(b, i + 2) << 16;
}

// Zero is refused here too, so a probe can pass on whatever its header says.
Probe sized(ImageKind kind, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
    return std::unexpected(ProbeFailure::Invalid);
  }
  return ImageFacts{kind, width, height};
}

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

// The first chunk must be the 13-byte IHDR; the chunks must then run exactly to the IEND one.
Probe probePng(std::string_view b) {
  constexpr std::size_t kChunkFrame = 12;  // length, type, CRC
  // 8 bytes of signature, 12 of frame and 13 of data make 33, which also covers the size fields
  // read later at 16 and 20.
  if (b.size() < kPngSignature.size() + kChunkFrame + 13 || bigEndian32(b, 8) != 13 ||
      b.substr(12, 4) != "IHDR") {
    return std::unexpected(ProbeFailure::Invalid);
  }
  for (std::size_t at = kPngSignature.size(); at + kChunkFrame <= b.size();) {
    const std::uint64_t length = bigEndian32(b, at);
    // Summed in 64 bits, so that a length near the 32-bit maximum cannot wrap round to a position
    // inside the file. The first chunk starts at 8 with length 13, so the next is at 33.
    const std::uint64_t next = at + kChunkFrame + length;
    if (next > b.size()) break;
    if (b.substr(at + 4, 4) == "IEND") {
      // Bytes after the IEND chunk make the file invalid.
      if (next != b.size()) break;
      return sized(ImageKind::Png, bigEndian32(b, 16), bigEndian32(b, 20));
    }
    at = static_cast<std::size_t>(next);
  }
  return std::unexpected(ProbeFailure::Invalid);
}

// Start-of-frame markers: C0 to CF but for DHT (C4), JPG (C8) and DAC (CC).
bool startsFrame(std::uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The segments are walked to the frame header; the file must end with the end-of-image marker.
Probe probeJpeg(std::string_view b) {
  if (b.size() < 4 || !b.ends_with("\xff\xd9")) return std::unexpected(ProbeFailure::Invalid);
  // Skips the two-byte start-of-image marker, already matched by the caller.
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (byteAt(b, at) != 0xFF) break;
    const std::uint32_t marker = byteAt(b, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // the end or the scan before any frame
    // Restart markers and TEM stand alone with no length field, so only their two bytes are
    // skipped.
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const std::size_t length = bigEndian16(b, at + 2);
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
    // followed by one at 20. Below 2 it could not even cover itself.
    if (length < 2 || at + 2 + length > b.size()) break;
    if (startsFrame(marker)) {
      // Seven bytes hold the length, the precision, the height and the width. The height comes
      // first, hence the swapped offsets below.
      if (length < 7) break;
      return sized(ImageKind::Jpeg, bigEndian16(b, at + 7), bigEndian16(b, at + 5));
    }
    at += 2 + length;
  }
  return std::unexpected(ProbeFailure::Invalid);
}

// The logical screen's size; the stream must end with the trailer.
Probe probeGif(std::string_view b) {
  // A 6-byte signature, the 7-byte screen descriptor and the trailer make 14.
  if (b.size() < 14 || b.back() != '\x3b') return std::unexpected(ProbeFailure::Invalid);
  return sized(ImageKind::Gif, littleEndian16(b, 6), littleEndian16(b, 8));
}

// The RIFF size must cover the file exactly; the size comes from the first chunk: the extended
// header's canvas, the lossless bitstream's or the lossy key frame's.
Probe probeWebp(std::string_view b) {
  // The RIFF size leaves out the first eight bytes of the file. The sum is made in 64 bits so that
  // it cannot wrap.
  if (b.size() < 20 || std::uint64_t{littleEndian32(b, 4)} + 8 != b.size()) {
    return std::unexpected(ProbeFailure::Invalid);
  }
  const std::string_view chunk = b.substr(12, 4);
  // The lossless header is read up to byte 24, the other two up to byte 29.
  const bool longEnough = b.size() >= (chunk == "VP8L" ? 25 : 30);
  if (!longEnough) return std::unexpected(ProbeFailure::Invalid);
  if (chunk == "VP8X") {
    // The canvas sides are stored less one, in 24 bits each: a stored 799 means 800 pixels.
    return sized(ImageKind::Webp, littleEndian24(b, 24) + 1, littleEndian24(b, 27) + 1);
  }
  if (chunk == "VP8L" && byteAt(b, 20) == 0x2F) {
    const std::uint32_t bits = littleEndian32(b, 21);
    // Two 14-bit fields, width lowest, each stored less one, so zero bits mean 1 by 1.
    return sized(ImageKind::Webp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  if (chunk == "VP8 " && b.substr(23, 3) == "\x9d\x01\x2a") {
    // The top two bits of each field are a scaling hint and are masked off. These sides are stored
    // as they are, so a zero can occur and is refused by `sized`.
    return sized(ImageKind::Webp, littleEndian16(b, 26) & 0x3FFF, littleEndian16(b, 28) & 0x3FFF);
  }
  return std::unexpected(ProbeFailure::Invalid);
}

}  // namespace

std::expected<ImageFacts, ProbeFailure> probeImage(std::string_view bytes) {
  if (bytes.starts_with(kPngSignature)) return probePng(bytes);
  if (bytes.starts_with("\xff\xd8\xff")) return probeJpeg(bytes);
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return probeGif(bytes);
  // The length test comes first because `substr` throws when its start lies past the end.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    return probeWebp(bytes);
  }
  return std::unexpected(ProbeFailure::Unsupported);
}

std::string_view mediaTypeOf(ImageKind kind) { return kKinds[static_cast<std::size_t>(kind)].type; }

std::string_view extensionOf(ImageKind kind) {
  return kKinds[static_cast<std::size_t>(kind)].extension;
}

// The match is exact and case-sensitive: "jpg" is found, "jpeg" and "JPG" are not.
std::optional<ImageKind> kindOfExtension(std::string_view extension) {
  for (const KindNames& names : kKinds) {
    if (names.extension == extension) return names.kind;
  }
  return std::nullopt;
}

}  // namespace vemra::content
