// The entry point: reads the command line and the configuration and runs the command they name.
// A bad argument is one line on standard error and status 2; nothing is served then. An export
// or import logs one line with what it moved, or its error and status 1.

#include <cstdio>
#include <span>
#include <string>

#include "base/log.hpp"
#include "config/command_line.hpp"
#include "config/config.hpp"
#include "server/build_version.hpp"
#include "server/serve.hpp"
#include "transfer/site_transfer.hpp"

int main(int argc, char** argv) {
  using namespace vemra;
  const auto command =
      config::parseCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
  if (!command) {
    std::fprintf(stderr, "vemra-server: %s; see vemra-server --help\n",
                 command.error().message.c_str());
    return 2;
  }
  switch (command->kind) {
    case config::CommandKind::Version: {
      const auto& built = server::buildVersion();
      std::printf("vemra-server %.*s (built %.*s, %.*s)\n", static_cast<int>(built.version.size()),
                  built.version.data(), static_cast<int>(built.date.size()), built.date.data(),
                  static_cast<int>(built.compiler.size()), built.compiler.data());
      return 0;
    }
    case config::CommandKind::Help:
      std::fputs(config::helpText().c_str(), stdout);
      return 0;
    case config::CommandKind::Serve:
    case config::CommandKind::Export:
    case config::CommandKind::Import:
      break;
  }
  const auto loaded = config::loadConfig();
  if (!loaded) {
    logLine(loaded.error().message);
    return 1;
  }
  if (command->kind == config::CommandKind::Serve) return server::serve(*loaded);
  const bool exporting = command->kind == config::CommandKind::Export;
  const auto moved = exporting ? transfer::exportSite(*loaded, command->file)
                               : transfer::importSite(*loaded, command->file);
  if (!moved) {
    logLine(std::string(exporting ? "VEMRA export failed: " : "VEMRA import failed: ") +
            moved.error().message);
    return 1;
  }
  logLine(std::string(exporting ? "VEMRA export: " : "VEMRA import: ") +
          std::to_string(moved->articles) + " articles and " + std::to_string(moved->revisions) +
          (exporting ? " revisions written to " : " revisions read from ") + command->file);
  return 0;
}
