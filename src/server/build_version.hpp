#pragma once
// What this executable was built from, written at build time: the git description of the tree,
// the build's date (UTC) and the compiler.

#include <string_view>

namespace vemra::server {

struct BuildVersion {
  std::string_view version;
  std::string_view date;
  std::string_view compiler;
};

const BuildVersion& buildVersion();

}  // namespace vemra::server
