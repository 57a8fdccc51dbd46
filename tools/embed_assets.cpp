// Build-time generator: writes a C++ source that holds every file below a folder as
// "web/dist/<name>", each with its gzip and Brotli forms when compressing it pays. Compressing
// here, once per build, leaves the server nothing to compress while it answers.
//   embed_assets <dist folder> <output.cpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "http/compression.hpp"

namespace fs = std::filesystem;
namespace http = vemra::http;

namespace {

// Text formats shrink; images and fonts are compressed already.
bool worthCompressing(const fs::path& name) {
  static const char* const kExtensions[] = {".css", ".html", ".js",  ".json", ".map",
                                            ".mjs", ".svg",  ".txt", ".xml",  ".wasm"};
  const std::string extension = name.extension().string();
  return std::ranges::any_of(kExtensions, [&](const char* e) { return extension == e; });
}

// Appends `data` as an array named `name` and returns the matching string_view expression.
std::string emitArray(std::ostream& out, const std::string& name, const std::string& data) {
  if (data.empty()) return "{}";
  out << "alignas(8) const unsigned char " << name << "[] = {";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i % 24 == 0) out << '\n';
    out << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ',';
  }
  out << "0};\n";
  return "{reinterpret_cast<const char*>(" + name + "), " + std::to_string(data.size()) + "}";
}

std::string cppString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets <dist folder> <output.cpp>\n";
    return 2;
  }
  const fs::path dist = argv[1];
  const fs::path output = argv[2];
  std::vector<fs::path> names;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dist));
  }
  std::ranges::sort(names);

  std::ostringstream arrays;
  std::ostringstream entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::ifstream in(dist / names[i], std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      std::cerr << "embed_assets: cannot read " << (dist / names[i]) << '\n';
      return 1;
    }
    const bool compress = worthCompressing(names[i]);
    const std::string gzip =
        compress ? http::smallerOrEmpty(http::gzip(data, 9), data) : std::string();
    const std::string brotli =
        compress ? http::smallerOrEmpty(http::brotli(data, 11), data) : std::string();
    const std::string index = std::to_string(i);
    entries << "    {" << cppString("web/dist/" + names[i].generic_string()) << ", "
            << emitArray(arrays, "file" + index, data) << ", "
            << emitArray(arrays, "gzip" + index, gzip) << ", "
            << emitArray(arrays, "brotli" + index, brotli) << "},\n";
  }

  std::ostringstream source;
  source << "// Generated from the front end's build output; do not edit.\n"
            "#include \"http/embedded_files.hpp\"\n\n"
            "namespace vemra::http {\nnamespace {\n"
         << arrays.str() << "\nconst EmbeddedFile files[] = {\n"
         << entries.str() << "    {{}, {}}};\n}  // namespace\n\n"
         << "std::span<const EmbeddedFile> embeddedFiles() { return {files, " << names.size()
         << "}; }\n\n}  // namespace vemra::http\n";

  // Rewritten only when it changes, so that an unchanged front end recompiles nothing.
  std::ifstream existing(output, std::ios::binary);
  const std::string previous{std::istreambuf_iterator<char>(existing),
                             std::istreambuf_iterator<char>()};
  if (previous == source.str()) return 0;
  fs::create_directories(output.parent_path());
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << source.str();
  if (!out.flush()) {
    std::cerr << "embed_assets: cannot write " << output << '\n';
    return 1;
  }
  return 0;
}
