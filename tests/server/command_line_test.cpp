// The executable's command line: what each command prints and its exit status, and that no
// argument it does not know starts a server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "config/settings.hpp"
#include "support/command_run.hpp"
#include "support/layers.hpp"
#include "support/process.hpp"
#include "support/server_start.hpp"

namespace vemra::testing {
namespace {

using ::testing::HasSubstr;

// A fatal failure in SetUp keeps the test body from running, so no test tries to start an empty
// path.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set"; }
};

TEST_F(CommandLine, VersionNamesTheBuildAndServesNothing) {
  const CommandResult run = runCommand(serverBinary(), {"--version"});
  EXPECT_EQ(run.status, 0);
  // regex_match covers the whole output, and the last part excludes newlines, so a second line
  // would fail the test.
  EXPECT_TRUE(std::regex_match(
      run.out, std::regex(R"(vemra-server \S+ \(built \d{4}-\d{2}-\d{2}, (gcc|clang) [^\n]+\)\n)")))
      << run.out;
  EXPECT_EQ(run.err, "");
}

// The first word of a line decides whether it describes a setting, so indentation is ignored and
// usage text is skipped. Equal counts, no duplicates and a line found for each declared setting
// together mean that help lists exactly the declared ones.
TEST_F(CommandLine, HelpListsEverySettingOnALineOfItsOwnWithItsDefault) {
  const CommandResult run = runCommand(serverBinary(), {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, ::testing::StartsWith("Usage: vemra-server"));
  std::istringstream lines(run.out);
  std::map<std::string, std::string> listed;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name.starts_with("VEMRA_")) {
      EXPECT_TRUE(listed.emplace(name, line).second) << "listed twice: " << name;
    }
  }
  EXPECT_EQ(listed.size(), config::kSettings.size());
  for (const config::Setting& s : config::kSettings) {
    const auto line = listed.find(std::string(s.name));
    // Must be fatal, because the checks below dereference the iterator.
    ASSERT_NE(line, listed.end()) << s.name;
    // A setting without a default shows a dash, searched with a blank on both sides so that a
    // hyphen inside a word does not match. Otherwise the default is searched in quotes.
    const std::string fallback = s.fallback.empty() ? " - " : "\"" + std::string(s.fallback) + "\"";
    EXPECT_THAT(line->second, HasSubstr(fallback)) << s.name;
    EXPECT_THAT(line->second, HasSubstr(std::string(s.help))) << s.name;
  }
}

// A known command followed by too much is refused as well: "--help --version" reports the second
// word instead of printing help.
TEST_F(CommandLine, AnyOtherArgumentIsOneLineAndStatus2WithoutAServer) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--verbose"}, "unknown argument \"--verbose\""},
      {{"-h"}, "unknown argument \"-h\""},
      {{"serve"}, "unknown argument \"serve\""},
      {{""}, "unknown argument \"\""},
      {{"--version", "now"}, "unexpected argument \"now\""},
      {{"export"}, "export needs a FILE"},
      {{"import", ""}, "import needs a FILE"},
      {{"import", "a.json", "b.json"}, "unexpected argument \"b.json\""},
      {{"--help", "--version"}, "unexpected argument \"--version\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    // A free port per case keeps a server that did start by mistake away from the default address.
    const std::uint16_t port = freePort();
    const CommandResult run = runCommand(serverBinary(), c.args,
                                         {{"VEMRA_HTTP_ADDR", "127.0.0.1:" + std::to_string(port)}},
                                         std::chrono::seconds(10));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Comparing the whole of stderr also rules out log lines from a server that had begun to
    // start.
    EXPECT_EQ(run.err, "vemra-server: " + c.error + "; see vemra-server --help\n");
  }
}

}  // namespace
}  // namespace vemra::testing
