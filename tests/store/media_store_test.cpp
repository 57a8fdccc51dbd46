/*
 * Exercises image storage keyed by content: a name is derived from the bytes, the bytes are put
 * under it, and get hands them back. The name rules are checked alone, then the same put and get
 * calls run against a folder on the real file system and against a store in memory with a byte
 * bound. The answer of put carries much of the proof: Stored, Present or Full.
 */
#include "store/media_store.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/image_samples.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

namespace fs = std::filesystem;

// The result is dereferenced unchecked and the kind is fixed, so pass PNG bytes that mediaNameOf
// accepts.
std::string nameOf(const std::string& bytes) { return *mediaNameOf(bytes, ImageKind::Png); }

std::string bytesUnder(MediaStore& media, const std::string& name) {
  auto kept = media.get(name);
  if (!kept || !*kept) return "<none>";
  return ***kept;
}

// The leading :: matters: inside vemra, plain testing means vemra::testing.
class MediaFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the path, hence the removal before each.
    folder = fs::temp_directory_path() / ("vemra-media-" + std::to_string(getpid()));
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  // Null after a reported failure, so callers assert the pointer before using it.
  std::unique_ptr<MediaStore> open() {
    auto media = openMediaFolder(realFileSystem(), (folder / "content.json.media").string());
    EXPECT_TRUE(media) << media.error().message;
    return media ? std::move(*media) : nullptr;
  }
  fs::path folder;
};

TEST(MediaNames, AreTheDigestAndAnExtensionOfTheFourKinds) {
  const std::string digest(64, 'a');
  EXPECT_EQ(mediaNameKind(digest + ".png"), ImageKind::Png);
  EXPECT_EQ(mediaNameKind(digest + ".webp"), ImageKind::Webp);
  // Each entry breaks one rule, among them letter case, a digest of 63 or 65 characters, and text
  // after the extension.
  const std::string refused[] = {
      digest + ".svg",
      digest + ".PNG",
      digest.substr(1) + ".png",
      std::string(64, 'A') + ".png",
      digest + "a.png",
      digest + ".",
      digest + ".png.tmp-0123456789abcdef",
      "../x.png",
  };
  for (const auto& name : refused) EXPECT_EQ(mediaNameKind(name), std::nullopt) << name;
  const std::string png = testing::pngOf(2, 2);
  EXPECT_EQ(mediaNameKind(nameOf(png)), ImageKind::Png);
  EXPECT_NE(nameOf(png), nameOf(testing::pngOf(2, 3)));
}

TEST_F(MediaFolderTest, KeepsEachImageOnceAndFindsItAfterAReopen) {
  const std::string png = testing::pngOf(4, 4);
  {
    auto media = open();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->put(nameOf(png), png), MediaPut::Stored);
    EXPECT_EQ(media->put(nameOf(png), png), MediaPut::Present);
    EXPECT_EQ(bytesUnder(*media, nameOf(png)), png);
    EXPECT_EQ(bytesUnder(*media, nameOf(testing::pngOf(5, 5))), "<none>");
  }
  // The first store is gone by now, so the bytes must come from the folder.
  auto reopened = open();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(bytesUnder(*reopened, nameOf(png)), png);
  // One entry in all: the second put added no copy and no temporary file stayed.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "content.json.media"),
                          fs::directory_iterator()),
            1);
}

// What a stop in the middle of a write leaves (a temporary sibling) and files that are no media
// names are never served.
TEST_F(MediaFolderTest, OnlyWholeFilesUnderMediaNamesAreSeen) {
  const std::string png = testing::pngOf(4, 4);
  fs::create_directories(folder / "content.json.media");
  std::ofstream(folder / "content.json.media" / (nameOf(png) + ".tmp-0123456789abcdef")) << png;
  std::ofstream(folder / "content.json.media" / "notes.txt") << "x";
  auto media = open();
  ASSERT_TRUE(media);
  EXPECT_EQ(bytesUnder(*media, nameOf(png)), "<none>");
  EXPECT_EQ(bytesUnder(*media, "notes.txt"), "<none>");
  // Stored, not Present: the leftover sibling does not count as the image.
  EXPECT_EQ(media->put(nameOf(png), png), MediaPut::Stored);
  EXPECT_EQ(bytesUnder(*media, nameOf(png)), png);
}

TEST(MediaInMemory, KeepsImagesWithinItsBoundAndRefusesBeyond) {
  const std::string first = testing::pngOf(1, 1);
  const std::string second = testing::pngOf(1, 2);
  // One byte short of both images: after the first, second.size() - 1 bytes remain, so the second
  // is refused whole.
  auto media = mediaInMemory(first.size() + second.size() - 1);
  EXPECT_EQ(media->put(nameOf(first), first), MediaPut::Stored);
  EXPECT_EQ(media->put(nameOf(first), first), MediaPut::Present);
  EXPECT_EQ(media->put(nameOf(second), second), MediaPut::Full);
  EXPECT_EQ(bytesUnder(*media, nameOf(first)), first);
  EXPECT_EQ(bytesUnder(*media, nameOf(second)), "<none>");
}

}  // namespace
}  // namespace vemra
