/*
 * Checks path cleaning, the real file operations and replaceFile. RealFiles works in a temporary
 * directory and covers what needs an operating system: links, truncation and error texts.
 * StepsFileSystem keeps files in memory, logs the steps taken and can fail one kind by name. With
 * it the ReplaceFile tests pin the order in which the temporary is created, written, synced and
 * renamed, and what remains when a step fails.
 */
#include "base/files.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/layers.hpp"

namespace vemra {
namespace {

// Cleaning works on the text alone: in "./data//x/../content.json" the dot and the double slash go
// and x cancels with "..", leaving "data/content.json". A ".." above the root is dropped, but at
// the start of a relative path it stays. The directory is what precedes the last slash, cleaned,
// so "/../a/./b/" gives "/a/b" and not "/a".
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
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vemra-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  // remove_all deletes links themselves and does not follow them.
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string dir;
  FileSystem& fs = realFileSystem();
};

TEST_F(RealFiles, WriteTruncatesAndReadReturnsEveryByte) {
  const std::string path = dir + "/f";
  // writeFile does not create a missing file, so it has to exist first.
  ASSERT_TRUE(fs.createFile(path, 0644));
  ASSERT_TRUE(fs.writeFile(path, std::string(100000, 'x')));
  // The length counts 5 bytes, the nul and 8 more; without it the string would end at "short".
  // Being far shorter than the first write, it also shows whether the old tail was cut off.
  const std::string bytes("short\0with nul", 14);
  ASSERT_TRUE(fs.writeFile(path, bytes));
  ASSERT_TRUE(fs.syncFile(path));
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
  // A path below a regular file counts as absent, though the system's reason differs from that for
  // a missing name.
  EXPECT_FALSE(fs.exists(target + "/below"));
}

// Drops the bytes read, so that reads fit in one table with operations that return only a Status.
Status statusOf(const Result<std::string>& read) {
  if (!read) return std::unexpected(read.error());
  return {};
}

// A message names the system operation that failed, not the method called: reading a directory
// gets past open and fails at read. createDirectories names the component it could not pass, here
// the file and not "/sub" below it.
TEST_F(RealFiles, ErrorsNameTheOperationAndPath) {
  const std::string file = dir + "/file";
  std::ofstream(file) << "x";
  const std::string missing = dir + "/missing";
  // The calls run while the table is built, in row order and before any check, so a row must not
  // change what later rows rely on.
  const struct {
    Status got;
    std::string want;
  } cases[] = {
      {statusOf(fs.readFile(missing)), "open " + missing + ": no such file or directory"},
      {statusOf(fs.readFile(dir)), "read " + dir + ": is a directory"},
      {fs.createDirectories(file + "/sub", 0755), "mkdir " + file + ": not a directory"},
      {fs.createFile(missing + "/f", 0644), "open " + missing + "/f: no such file or directory"},
      {fs.createFile(file, 0644), "open " + file + ": file exists"},
      {fs.writeFile(missing, "x"), "open " + missing + ": no such file or directory"},
      {fs.syncFile(missing), "open " + missing + ": no such file or directory"},
      {fs.removeFile(missing), "remove " + missing + ": no such file or directory"},
      {fs.rename(missing, file), "rename " + missing + " " + file + ": no such file or directory"},
      {fs.syncDirectory(missing), "open " + missing + ": no such file or directory"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.got.has_value()) << c.want;
    EXPECT_EQ(c.got.error().message, c.want);
  }
}

// Whoever can create names in the directory must not make the server write through a link.
TEST_F(RealFiles, ALinkIsNeverFollowedToCreateOrWriteAFile) {
  const std::string target = dir + "/target";
  const std::string link = dir + "/link";
  std::ofstream(target) << "theirs";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const std::string dangling = dir + "/dangling";
  ASSERT_EQ(::symlink((dir + "/nowhere").c_str(), dangling.c_str()), 0);
  EXPECT_FALSE(fs.createFile(link, 0644));
  EXPECT_FALSE(fs.createFile(dangling, 0644));
  EXPECT_FALSE(fs.writeFile(link, "ours"));
  EXPECT_FALSE(fs.syncFile(link));
  EXPECT_EQ(fs.readFile(target).value(), "theirs");
  // Creating through the dangling link would have made this file.
  EXPECT_FALSE(fs.exists(dir + "/nowhere"));
  // Removal takes away the link and leaves its target as it was.
  ASSERT_TRUE(fs.removeFile(link));
  EXPECT_EQ(fs.readFile(target).value(), "theirs");
}

// Sorted, because directory iteration has no fixed order. Dangling links are listed too.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(RealFiles, ReplaceFileCreatesDirectoriesAndLeavesNoTemporary) {
  const std::string path = dir + "/x/y/z.json";
  ASSERT_TRUE(replaceFile(fs, path, "old"));
  // Yesterday's fixed temporary name, pointing at a file of someone else's.
  ASSERT_EQ(::symlink((dir + "/x/theirs").c_str(), (path + ".tmp").c_str()), 0);
  ASSERT_TRUE(replaceFile(fs, path, "new"));
  EXPECT_EQ(fs.readFile(path).value(), "new");
  // The second name is the planted link, neither followed nor replaced, so the temporary had
  // another name and is gone.
  EXPECT_EQ(namesIn(dir + "/x/y"), (std::vector<std::string>{"z.json", "z.json.tmp"}));
  EXPECT_FALSE(fs.exists(dir + "/x/theirs"));
  EXPECT_TRUE(fs.createDirectories(dir + "/x/y", 0755));  // existing ones are fine
}

// Files in memory that record every step taken, and fail the one they are told to.
class StepsFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> steps;
  std::string failing;  // the step that fails, by its name

  bool exists(const std::string& path) override { return files.contains(path); }
  // at throws for a name not held, so a read of an absent file ends the test instead of returning
  // an error.
  Result<std::string> readFile(const std::string& path) override { return files.at(path); }
  Status createDirectories(const std::string& path, unsigned) override {
    return step("mkdir", path);
  }
  Status createFile(const std::string& path, unsigned) override {
    // Refused before it is logged, as an exclusive creation would be; a creation failed through
    // step is logged.
    if (files.contains(path)) return std::unexpected(systemError("open", path, EEXIST));
    if (auto done = step("create", path); !done) return done;
    files[path];
    return {};
  }
  Status writeFile(const std::string& path, std::string_view bytes) override {
    // The step comes before the change, so a failed write leaves the content as it was.
    if (auto done = step("write", path); !done) return done;
    files[path] = bytes;
    return {};
  }
  Status appendFile(const std::string& path, std::string_view bytes) override {
    if (auto done = step("append", path); !done) return done;
    files[path] += bytes;
    return {};
  }
  Status syncFile(const std::string& path) override { return step("sync", path); }
  Status rename(const std::string& from, const std::string& to) override {
    if (auto done = step("rename", from + " " + to); !done) return done;
    files[to] = files[from];
    files.erase(from);
    return {};
  }
  Status syncDirectory(const std::string& path) override { return step("syncdir", path); }
  Status removeFile(const std::string& path) override {
    // Erases even when the remove step is told to fail, unlike the other operations.
    files.erase(path);
    return step("remove", path);
  }

 private:
  // Logs the step before deciding its result, so failed attempts show too. The bare name is
  // compared, so every step of that kind fails; an empty failing matches none.
  Status step(const std::string& name, const std::string& path) {
    steps.push_back(name + " " + path);
    if (name == failing) return std::unexpected(systemError(name, path, EIO));
    return {};
  }
};

// The temporary name in a step, replaced by "TMP" once checked.
std::string withTemporaryNamed(std::string step) {
  // A name of another shape is left unreplaced and then differs from the expected "TMP"; a
  // seventeenth digit would remain behind it.
  static const std::regex temporary(R"(data/c\.json\.tmp-[0-9a-f]{16})");
  return std::regex_replace(step, temporary, "TMP");
}

// Syncing before the rename keeps the final name from pointing at unwritten data after a crash;
// syncing the directory then makes the rename itself last.
TEST(ReplaceFile, WritesSyncsRenamesAndSyncsTheDirectoryInThatOrder) {
  const std::string write = "write TMP", sync = "sync TMP", rename = "rename TMP data/c.json";
  // A failure up to and including the rename removes the temporary and keeps "old". When syncdir
  // fails the rename has already happened, so "new" stays and there is nothing to remove, yet the
  // call still reports the error.
  const struct {
    std::string failing;
    std::vector<std::string> steps;  // after "mkdir data" and "create TMP"
    std::string content;             // of data/c.json afterwards
  } cases[] = {
      {"", {write, sync, rename, "syncdir data"}, "new"},
      {"write", {write, "remove TMP"}, "old"},
      {"sync", {write, sync, "remove TMP"}, "old"},
      {"rename", {write, sync, rename, "remove TMP"}, "old"},
      {"syncdir", {write, sync, rename, "syncdir data"}, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("failing: " + c.failing);
    StepsFileSystem fs;
    fs.files["data/c.json"] = "old";
    fs.failing = c.failing;
    const Status replaced = replaceFile(fs, "data/c.json", "new");
    EXPECT_EQ(replaced.has_value(), c.failing.empty());
    std::vector<std::string> want = {"mkdir data", "create TMP"};
    want.insert(want.end(), c.steps.begin(), c.steps.end());
    std::vector<std::string> got;
    for (const std::string& step : fs.steps) got.push_back(withTemporaryNamed(step));
    EXPECT_EQ(got, want);
    // Comparing the whole map also shows that no temporary is left.
    EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"data/c.json", c.content}}));
  }
}

TEST(ReplaceFile, EachWriteTakesANewTemporaryNameAndLeavesOthersFilesAlone) {
  StepsFileSystem fs;
  ASSERT_TRUE(replaceFile(fs, "data/c.json", "one"));
  ASSERT_TRUE(replaceFile(fs, "data/c.json", "two"));
  // One replacement logs six steps: mkdir, create, write, sync, rename, syncdir. The creations are
  // therefore at 1 and 1 + 6 = 7.
  const std::string first = fs.steps[1], second = fs.steps[7];
  ASSERT_TRUE(first.starts_with("create ") && second.starts_with("create ")) << first << second;
  EXPECT_NE(first, second);

  // A creation that fails (another's file already at the chosen name, say) removes nothing.
  fs.failing = "create";
  const Status refused = replaceFile(fs, "data/c.json", "three");
  ASSERT_FALSE(refused);
  // With create as the last step, no remove followed it.
  EXPECT_EQ(fs.steps.back().substr(0, 7), "create ");
  EXPECT_EQ(fs.files.at("data/c.json"), "two");
}

}  // namespace
}  // namespace vemra
