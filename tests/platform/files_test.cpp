/*
 * Checks path cleaning on plain strings, then the real file system inside a temporary directory
 * that each test creates and removes. The file tests cover whole writes and reads, links, the
 * wording of errors, and replaceFile, which is built on the same FileSystem object.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vemra {
namespace {

// In "a/../../c.json" the first ".." cancels "a" and the second has nothing left to cancel, so it
// stays; in "/../a/./b/" it is dropped, as nothing lies above the root. A trailing slash makes the
// last name part of the directory: "/a/b", not "/a".
TEST(Paths, CleanAndDirectoryPart) {
  const struct {
    std::string path, clean, directory;
  } cases[] = {
      {"content.json", "content.json", "."},
      {"data/content.json", "data/content.json", "data"},
      {"./data//x/../content.json", "data/content.json", "data"},
      {"/content.json", "/content.json", "/"},
      {"/../a/./b/", "/a/b", "/a/b"},
      {"../../up/c.json", "../../up/c.json", "../../up"},
      {"a/../../c.json", "../c.json", ".."},
      {"a/./", "a", "a"},
      {"", ".", "."},
      {"./c.json", "c.json", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanPath(c.path), c.clean) << c.path;
    EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
  }
}

class RealFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char pattern[] = "/tmp/vemra-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string dir;
  FileSystem& fs = realFileSystem();
};

TEST_F(RealFiles, WriteTruncatesAndReadReturnsEveryByte) {
  const std::string path = dir + "/f";
  // The long first write would leave a tail behind the 14 bytes of the second if the file were not
  // truncated.
  ASSERT_TRUE(fs.writeFile(path, std::string(100000, 'x'), 0644));
  // The explicit length keeps the bytes after the nul: 5 + 1 + 8 = 14.
  const std::string bytes("short\0with nul", 14);
  ASSERT_TRUE(fs.writeFile(path, bytes, 0644));
  auto read = fs.readFile(path);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, bytes);
}

TEST_F(RealFiles, ExistsFollowsLinks) {
  const std::string target = dir + "/target";
  ASSERT_EQ(::symlink(target.c_str(), (dir + "/link").c_str()), 0);
  EXPECT_FALSE(fs.exists(dir + "/link"));  // dangling
  std::ofstream(target) << "x";
  EXPECT_TRUE(fs.exists(dir + "/link"));
  EXPECT_FALSE(fs.exists(target + "/below"));
}

// Drops the text that was read, so that reads fit the same table as operations returning a Status.
Status statusOf(const Result<std::string>& read) {
  if (!read) return std::unexpected(read.error());
  return {};
}

TEST_F(RealFiles, ErrorsNameTheOperationAndPath) {
  const std::string file = dir + "/file";
  std::ofstream(file) << "x";
  const std::string missing = dir + "/missing";
  // The calls run while the table is built, before any check. Opening a directory for reading
  // succeeds, so that error names "read"; the mkdir error names the file in the way, not the path
  // asked for.
  const struct {
    Status got;
    std::string want;
  } cases[] = {
      {statusOf(fs.readFile(missing)), "open " + missing + ": no such file or directory"},
      {statusOf(fs.readFile(dir)), "read " + dir + ": is a directory"},
      {fs.createDirectories(file + "/sub", 0755), "mkdir " + file + ": not a directory"},
      {fs.writeFile(missing + "/f", "x", 0644),
       "open " + missing + "/f: no such file or directory"},
      {fs.rename(missing, file), "rename " + missing + " " + file + ": no such file or directory"},
      {fs.syncDirectory(missing), "open " + missing + ": no such file or directory"},
  };
  for (const auto& c : cases) {
    // Must be fatal: error() may not be called on a result that holds a value.
    ASSERT_FALSE(c.got.has_value()) << c.want;
    EXPECT_EQ(c.got.error().message, c.want);
  }
}

TEST_F(RealFiles, ReplaceFileCreatesDirectoriesAndLeavesNoTemporary) {
  const std::string path = dir + "/x/y/z.json";
  ASSERT_TRUE(replaceFile(fs, path, "old"));
  ASSERT_TRUE(replaceFile(fs, path, "new"));
  EXPECT_EQ(fs.readFile(path).value(), "new");
  EXPECT_FALSE(fs.exists(path + ".tmp"));
  EXPECT_TRUE(fs.createDirectories(dir + "/x/y", 0755));  // existing ones are fine
}

}  // namespace
}  // namespace vemra
