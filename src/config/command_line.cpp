/*
 * Turns the arguments into one Command or one error, and joins the usage lines to the text of the
 * settings table. The first argument alone picks the command, and no argument at all means Serve.
 */
#include "config/command_line.hpp"

#include <string_view>

#include "config/settings.hpp"

namespace vemra::config {

Result<Command> parseCommandLine(std::span<const char* const> arguments) {
  if (arguments.empty()) return Command{};
  const std::string_view first = arguments[0];
  Command command;
  // How many arguments the command takes, so one check after the branches serves them all: "--help
  // x" leaves 1 and is refused for "x", "export a b" sets 2 and is refused for "b".
  std::size_t used = 1;
  if (first == "--version") {
    command.kind = CommandKind::Version;
  } else if (first == "--help") {
    command.kind = CommandKind::Help;
  } else if (first == "export" || first == "import") {
    command.kind = first == "export" ? CommandKind::Export : CommandKind::Import;
    if (arguments.size() < 2 || std::string_view(arguments[1]).empty()) {
      return fail(std::string(first) + " needs a FILE");
    }
    command.file = arguments[1];
    used = 2;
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
         "       vemra-server export FILE    write the whole site to FILE as one JSON document\n"
         "       vemra-server import FILE    fill an empty store with such a document\n"
         "       vemra-server --version      print the version and end\n"
         "       vemra-server --help         print this and end\n"
         "\n"
         "Settings (environment variables; empty counts as unset):\n" +
         settingsHelp();
}

}  // namespace vemra::config
