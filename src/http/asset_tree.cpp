/*
 * Turns a flat list of embedded files into sorted file and folder indexes that can be searched by
 * name. Construction filters out malformed paths and derives the folders; lookups check the name
 * again before searching. A sub-tree gets its own indexes with shortened names, but its forms
 * still view the same embedded bytes.
 */
#include "http/asset_tree.hpp"

namespace vemra::http {

bool validAssetName(std::string_view name) {
  if (name.empty()) return false;
  // Splitting at every "/" also catches a leading or trailing slash: it leaves an empty element.
  for (std::size_t start = 0;;) {
    const std::size_t slash = name.find('/', start);
    // For the last element `slash` is npos, and the huge count that results makes substr take the
    // rest of the name.
    const std::string_view element = name.substr(start, slash - start);
    if (element.empty() || element == "." || element == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

AssetTree::AssetTree(std::span<const EmbeddedFile> files) {
  auto nodes = std::make_shared<Nodes>();
  for (const EmbeddedFile& file : files) {
    if (!validAssetName(file.path)) continue;
    // emplace keeps the existing entry, so the first of two files with the same path wins.
    nodes->files.emplace(file.path, Forms{file.data, file.gzip, file.brotli});
    // Each slash ends one ancestor: "a/b/c.js" adds "a" and "a/b".
    for (std::size_t slash = file.path.find('/'); slash != std::string_view::npos;
         slash = file.path.find('/', slash + 1)) {
      nodes->folders.emplace(file.path.substr(0, slash));
    }
  }
  nodes_ = std::move(nodes);
}

AssetTree::AssetTree(std::shared_ptr<const Nodes> nodes) : nodes_(std::move(nodes)) {}

Result<AssetTree> AssetTree::sub(std::string_view dir) const {
  if (!validAssetName(dir)) return fail("sub " + std::string(dir) + ": invalid argument");
  // Copies the entries below dir with the prefix cut off, so that lookups in the sub-tree need
  // no string building. The tree is small and this runs once, at start-up.
  std::string prefix(dir);
  prefix += '/';
  auto nodes = std::make_shared<Nodes>();
  // Names sharing a prefix are adjacent in the sorted map, so the walk stops at the first
  // mismatch. The slash ending the prefix keeps "assets-old/x" out of the sub-tree "assets".
  for (auto it = nodes_->files.lower_bound(prefix);
       it != nodes_->files.end() && it->first.starts_with(prefix); ++it) {
    nodes->files.emplace(it->first.substr(prefix.size()), it->second);
  }
  for (auto it = nodes_->folders.lower_bound(prefix);
       it != nodes_->folders.end() && it->starts_with(prefix); ++it) {
    nodes->folders.emplace(it->substr(prefix.size()));
  }
  return AssetTree(std::move(nodes));
}

AssetTree::Entry AssetTree::open(std::string_view name) const {
  if (!validAssetName(name)) return Entry::None;
  if (nodes_->files.contains(name)) return Entry::File;
  if (nodes_->folders.contains(name)) return Entry::Folder;
  return Entry::None;
}

std::optional<std::string_view> AssetTree::readFile(std::string_view name) const {
  const auto forms = readForms(name);
  if (!forms) return std::nullopt;
  return forms->identity;
}

std::optional<AssetTree::Forms> AssetTree::readForms(std::string_view name) const {
  if (!validAssetName(name)) return std::nullopt;
  const auto it = nodes_->files.find(name);
  if (it == nodes_->files.end()) return std::nullopt;
  return it->second;
}

}  // namespace vemra::http
