/*
 * Checks a read-only tree of embedded files that is looked up by slash-separated names. Folders
 * are not listed in the table; they exist only because some file's path runs through them. The
 * tests open names, read files and then re-root the tree at a folder, all from one shared table
 * that also holds two malformed paths. A malformed name finds nothing when opened or read, but is
 * an error when asked for as a sub-tree.
 */
#include "http/asset_tree.hpp"

#include <gtest/gtest.h>

#include <array>

#include "support/layers.hpp"

namespace vemra {
namespace {

using Entry = AssetTree::Entry;

// The malformed entries hold a doubled and a leading slash. The readme lies beside dist, so it can
// show whether a sub-tree lets a name climb out.
constexpr std::array<EmbeddedFile, 6> kFiles = {{
    {"a//b", "malformed path"},
    {"web/dist/assets/index-abc.css", "body{}"},
    {"web/dist/assets/index-abc.js", "console.log(1)"},
    {"web/dist/index.html", "<!doctype html>"},
    {"web/readme.txt", "outside dist"},
    {"/abs", "malformed path"},
}};

struct OpenCase {
  std::string_view name;
  Entry entry;
};

// Names must match whole path elements: "web/dis" is a prefix of real paths but names no folder.
// Dot elements are refused, not resolved, even where the result would exist.
TEST(AssetTree, OpensFilesAndImpliedFoldersOnlyByWellFormedNames) {
  const AssetTree tree(kFiles);
  const OpenCase cases[] = {
      {"web", Entry::Folder},
      {"web/dist", Entry::Folder},
      {"web/dist/assets", Entry::Folder},
      {"web/dist/index.html", Entry::File},
      {"web/dist/assets/index-abc.js", Entry::File},
      {"web/readme.txt", Entry::File},
      {"web/dist/missing.js", Entry::None},
      {"web/dis", Entry::None},
      {"", Entry::None},
      {"/web", Entry::None},
      {"web/", Entry::None},
      {"web/dist/assets/index-abc.js/", Entry::None},
      {"web//dist", Entry::None},
      {".", Entry::None},
      {"web/./dist", Entry::None},
      {"web/dist/../readme.txt", Entry::None},
      {"..", Entry::None},
      // Files with malformed paths are left out, and imply no folder.
      {"abs", Entry::None},
      {"a", Entry::None},
  };
  for (const OpenCase& c : cases) {
    EXPECT_EQ(tree.open(c.name), c.entry) << '"' << c.name << '"';
  }
}

TEST(AssetTree, ReadsWholeFilesOnly) {
  const AssetTree tree(kFiles);
  EXPECT_EQ(tree.readFile("web/dist/assets/index-abc.js"), "console.log(1)");
  for (const std::string_view name : {"web/dist", "web/dist/nope.js", "web/dist/index.html/",
                                      "/web/dist/index.html", "web/dist/./index.html"}) {
    // A folder gives no value, just as a missing file or a malformed name does.
    EXPECT_FALSE(tree.readFile(name).has_value()) << name;
  }
}

TEST(AssetTree, SubTreeIsRootedAtTheFolder) {
  // The parent is a temporary that is gone after this statement, so the sub-tree has to stay
  // usable without it.
  const Result<AssetTree> dist = AssetTree(kFiles).sub("web/dist");
  ASSERT_TRUE(dist.has_value());
  const OpenCase cases[] = {
      {"index.html", Entry::File},
      {"assets", Entry::Folder},
      {"assets/index-abc.js", Entry::File},
      {"assets/index-abc.css", Entry::File},
      {"web", Entry::None},
      {"web/dist/index.html", Entry::None},
      {"../readme.txt", Entry::None},
      {"assets/", Entry::None},
      {"", Entry::None},
  };
  for (const OpenCase& c : cases) {
    EXPECT_EQ(dist->open(c.name), c.entry) << '"' << c.name << '"';
  }
  EXPECT_EQ(dist->readFile("index.html"), "<!doctype html>");

  // Taking it in two steps gives the same tree.
  const Result<AssetTree> web = AssetTree(kFiles).sub("web");
  ASSERT_TRUE(web.has_value());
  const Result<AssetTree> stepwise = web->sub("dist");
  ASSERT_TRUE(stepwise.has_value());
  EXPECT_EQ(stepwise->readFile("assets/index-abc.css"), "body{}");
}

TEST(AssetTree, SubChecksOnlyTheNameOfTheFolder) {
  const AssetTree tree(kFiles);
  // "web/../web" would resolve to an existing folder and is refused all the same.
  for (const std::string_view dir : {"", ".", "/web", "web/", "web//dist", "web/../web"}) {
    const Result<AssetTree> sub = tree.sub(dir);
    ASSERT_FALSE(sub.has_value()) << '"' << dir << '"';
    EXPECT_EQ(sub.error().message, "sub " + std::string(dir) + ": invalid argument");
  }
  // A folder that does not exist, or a file, gives a tree that opens nothing.
  for (const std::string_view dir : {"nope", "web/dist/index.html"}) {
    const Result<AssetTree> sub = tree.sub(dir);
    ASSERT_TRUE(sub.has_value()) << dir;
    // For the file's name this holds because no path continues below it.
    EXPECT_EQ(sub->open("index.html"), Entry::None);
  }
}

}  // namespace
}  // namespace vemra
