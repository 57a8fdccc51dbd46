/*
 * Feeds small made-up PNG, JPEG, GIF and WebP files to probeImage and checks the kind and size it
 * reads, or which of two failures it reports. Unsupported is for bytes of no known format, the
 * empty string included; Invalid is for a known format whose data is cut short, inconsistent or
 * out of range. The last test covers the mapping between kinds, file extensions and media types.
 */
#include "content/image_probe.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/image_samples.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using testing::gifOf;
using testing::jpegOf;
using testing::pngOf;
using testing::putLittleEndian;
using testing::webpOf;

// The lossless and lossy WebP first chunks, which carry their size differently from VP8X.
std::string webpLossless(std::uint32_t width, std::uint32_t height) {
  std::string chunk = "VP8L";
  // The payload is 5 bytes: one signature byte and four bytes of packed size.
  putLittleEndian(chunk, 5, 4);
  chunk += '\x2f';
  // Width - 1 fills the low 14 bits and height - 1 the next 14, so 300 by 200 is stored as 299 |
  // 199 << 14. A width above 16384 would spill into the height.
  putLittleEndian(chunk, (width - 1) | (height - 1) << 14, 4);
  // RIFF chunks are padded to an even length, and the pad byte is not counted in the 5 above.
  chunk += std::string(1, '\0');
  std::string out = "RIFF";
  putLittleEndian(out, static_cast<std::uint32_t>(4 + chunk.size()), 4);
  return out + "WEBP" + chunk;
}
std::string webpLossy(std::uint32_t width, std::uint32_t height) {
  std::string chunk = "VP8 ";
  // 10 bytes of payload: a three-byte frame tag, a three-byte start code, then two bytes each for
  // width and height.
  putLittleEndian(chunk, 10, 4);
  // The explicit length is needed because the literal starts with zero bytes; without it the
  // string would be empty.
  chunk += std::string("\x00\x00\x00\x9d\x01\x2a", 6);
  putLittleEndian(chunk, width, 2);
  putLittleEndian(chunk, height, 2);
  std::string out = "RIFF";
  putLittleEndian(out, static_cast<std::uint32_t>(4 + chunk.size()), 4);
  return out + "WEBP" + chunk;
}

TEST(ProbeImage, ReadsEachFormatsSizeFromItsHeader) {
  const struct {
    std::string bytes;
    ImageKind kind;
    std::uint32_t width, height;
  } cases[] = {
      {pngOf(640, 480), ImageKind::Png, 640, 480},
      {jpegOf(1024, 33), ImageKind::Jpeg, 1024, 33},
      {gifOf(1, 12'000), ImageKind::Gif, 1, 12'000},
      {webpOf(12'000, 7), ImageKind::Webp, 12'000, 7},
      {webpLossless(300, 200), ImageKind::Webp, 300, 200},
      {webpLossy(320, 240), ImageKind::Webp, 320, 240},
  };
  for (const auto& c : cases) {
    const auto facts = probeImage(c.bytes);
    // ASSERT, because the lines below dereference the result.
    ASSERT_TRUE(facts) << c.width << "x" << c.height;
    EXPECT_EQ(facts->kind, c.kind);
    EXPECT_EQ(facts->width, c.width);
    EXPECT_EQ(facts->height, c.height);
  }
}

TEST(ProbeImage, RefusesOtherFormatsAsUnsupported) {
  const std::string cases[] = {
      "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
      "<?xml version=\"1.0\"?><svg/>",
      "BM\x36\x00\x00\x00",
      "",
      "RIFF\x04\x00\x00\x00WAVE",
  };
  for (const auto& bytes : cases) {
    const auto facts = probeImage(bytes);
    ASSERT_FALSE(facts) << bytes;
    EXPECT_EQ(facts.error(), ProbeFailure::Unsupported) << bytes;
  }
}

// The limit is 12'000 a side: the test of good headers reads that size, and here 12'001 is
// refused.
TEST(ProbeImage, RefusesCutShortLyingAndOversizedHeadersAsInvalid) {
  const std::string png = pngOf(10, 10);
  const std::string jpeg = jpegOf(10, 10);
  // Five bytes are added after the size field was written, so the field no longer matches the
  // file.
  std::string webpLongerThanItsFile = webpOf(10, 10) + "extra";
  std::string pngWithJunkAfterItsEnd = png + "junk";
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"png signature only", png.substr(0, 8)},
      {"png cut before IEND", png.substr(0, png.size() - 6)},
      {"png after its end", pngWithJunkAfterItsEnd},
      {"png too wide", pngOf(12'001, 10)},
      {"png zero high", pngOf(10, 0)},
      {"png huge", pngOf(0xFFFF'FFFF, 0xFFFF'FFFF)},
      {"jpeg cut short", jpeg.substr(0, jpeg.size() - 1)},
      {"jpeg without frame", std::string("\xff\xd8\xff\xe0\x00\x04JF\xff\xd9", 10)},
      {"jpeg too high", jpegOf(10, 12'001)},
      {"gif without trailer", gifOf(10, 10).substr(0, 13)},
      {"gif too wide", gifOf(40'000, 10)},
      {"webp whose size lies", webpLongerThanItsFile},
      {"webp cut short", webpOf(10, 10).substr(0, 20)},
      {"webp too wide", webpOf(12'001, 10)},
  };
  for (const auto& c : cases) {
    const auto facts = probeImage(c.bytes);
    ASSERT_FALSE(facts) << c.name;
    EXPECT_EQ(facts.error(), ProbeFailure::Invalid) << c.name;
  }
}

TEST(ImageKinds, TypesAndExtensionsGoBothWays) {
  for (const ImageKind kind : {ImageKind::Png, ImageKind::Jpeg, ImageKind::Gif, ImageKind::Webp}) {
    EXPECT_EQ(kindOfExtension(extensionOf(kind)), kind);
    EXPECT_TRUE(mediaTypeOf(kind).starts_with("image/"));
  }
  // Extensions match in lower case only, and an unknown one gives no kind.
  EXPECT_EQ(kindOfExtension("svg"), std::nullopt);
  EXPECT_EQ(kindOfExtension("PNG"), std::nullopt);
}

}  // namespace
}  // namespace vemra
