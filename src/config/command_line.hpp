#pragma once
// The command line: nothing serves; --version and --help print and end; export FILE and
// import FILE move a whole site out of and into the store the settings name. Anything else is
// refused with one line, so that a mistyped option never starts a server.

#include <span>
#include <string>

#include "base/error.hpp"

namespace vemra::config {

enum class CommandKind { Serve, Version, Help, Export, Import };

struct Command {
  CommandKind kind = CommandKind::Serve;
  std::string file;  // export and import: the site document's path
};

// `arguments` without the program's name. Errors: "unknown argument \"X\"", "export needs a
// FILE" (and import), "unexpected argument \"X\"" after a complete command.
Result<Command> parseCommandLine(std::span<const char* const> arguments);

// The usage lines, then the settings table.
std::string helpText();

}  // namespace vemra::config
