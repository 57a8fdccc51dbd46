// The entry point: reads the command line and the configuration and runs the command they name.
// A bad argument is one line on standard error and status 2; nothing is served then.

#include <cstdio>
#include <span>
#include <string>

#include "base/log.hpp"
#include "config/command_line.hpp"
#include "config/config.hpp"
#include "server/build_version.hpp"
#include "server/serve.hpp"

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
      break;
  }
  const auto loaded = config::loadConfig();
  if (!loaded) {
    logLine(loaded.error().message);
    return 1;
  }
  return server::serve(*loaded);
}
