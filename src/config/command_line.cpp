#include "config/command_line.hpp"

#include <string_view>

#include "config/settings.hpp"

namespace vemra::config {

Result<Command> parseCommandLine(std::span<const char* const> arguments) {
  if (arguments.empty()) return Command{};
  const std::string_view first = arguments[0];
  Command command;
  const std::size_t used = 1;
  if (first == "--version") {
    command.kind = CommandKind::Version;
  } else if (first == "--help") {
    command.kind = CommandKind::Help;
  } else {
    return fail("unknown argument \"" + std::string(first) + "\"");
  }
  if (arguments.size() > used) {
    return fail("unexpected argument \"" + std::string(arguments[used]) + "\"");
  }
  return command;
}

std::string helpText() {
  return "Usage: vemra-server                serve the site\n"
         "       vemra-server --version      print the version and end\n"
         "       vemra-server --help         print this and end\n"
         "\n"
         "Settings (environment variables; empty counts as unset):\n" +
         settingsHelp();
}

}  // namespace vemra::config
