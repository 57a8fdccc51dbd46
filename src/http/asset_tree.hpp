#pragma once
// A read-only file tree in memory, built from the embedded files. Names are relative and
// slash-separated: never starting or ending with "/", never holding an empty, "." or ".."
// element; a name that breaks these rules cannot be opened. The tree never changes and is safe
// to read from any number of threads.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "http/embedded_files.hpp"

namespace vemra::http {

class AssetTree {
 public:
  // The tree of the given files (their paths as names); folders are implied by the paths. A
  // file whose path breaks the naming rules is left out. The files' bytes are not copied: they
  // must outlive the tree (embedded files live for the whole process).
  explicit AssetTree(std::span<const EmbeddedFile> files);

  // The sub-tree rooted at folder `dir`. Only checks that `dir` is a well-formed name: a folder
  // that does not exist gives an empty tree.
  Result<AssetTree> sub(std::string_view dir) const;

  enum class Entry { None, File, Folder };
  // What `name` opens, if anything.
  Entry open(std::string_view name) const;
  // A whole file's bytes, or nothing when `name` is not a file.
  std::optional<std::string_view> readFile(std::string_view name) const;

  // A file's bytes with the compressed forms made at build time (empty when it has none).
  struct Forms {
    std::string_view identity;
    std::string_view gzip;
    std::string_view brotli;
  };
  std::optional<Forms> readForms(std::string_view name) const;

 private:
  struct Nodes {
    std::map<std::string, Forms, std::less<>> files;
    std::set<std::string, std::less<>> folders;
  };

  explicit AssetTree(std::shared_ptr<const Nodes> nodes);

  // Shared by copies of the tree; never changed once built.
  std::shared_ptr<const Nodes> nodes_;
};

// Whether `name` is well formed under the naming rules above.
bool validAssetName(std::string_view name);

}  // namespace vemra::http
