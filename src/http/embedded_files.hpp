#pragma once
// The files compiled into the executable: the front end's build output, each under its path in the
// source tree ("web/dist/index.html", ...). The generated source defines embeddedFiles().

#include <span>
#include <string_view>

namespace vemra::http {

struct EmbeddedFile {
  std::string_view path;
  std::string_view data;
  // The same bytes compressed at build time; empty when compressing the file does not pay.
  std::string_view gzip = {};
  std::string_view brotli = {};
};

// Every embedded file, sorted by path. The data lives for the whole process.
std::span<const EmbeddedFile> embeddedFiles();

}  // namespace vemra::http
