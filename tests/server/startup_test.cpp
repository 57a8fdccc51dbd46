// The executable as a process: its log lines, their order and prefix, and its exit status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/http_client.hpp"
#include "support/layers.hpp"
#include "support/process.hpp"
#include "support/server_start.hpp"

namespace vemra::testing {
namespace {

namespace fs = std::filesystem;

// The prefix is 10 characters of date, a space, 8 of time and a space, 20 in all. message() relies
// on that length.
const std::regex kPrefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");

// The message of a log line: checks the date and time prefix and removes it.
std::string message(const std::string& line) {
  // Not fatal, so a line without the prefix is reported and the caller's own comparison still
  // runs.
  EXPECT_TRUE(std::regex_search(line, kPrefix)) << line;
  // A line of 20 characters or fewer is returned whole, so there is always something to show in a
  // failure.
  return line.size() > 20 ? line.substr(20) : line;
}

// Gives each test an empty folder of its own. The tests start their servers themselves, since many
// of them expect the start to fail, and SetUp could not cover that.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set";
    dir = fs::temp_directory_path() /
          ("vemra-startup-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // For tests that start the process directly and need to know its address beforehand.
  std::map<std::string, std::string> envWithPort(std::uint16_t port) {
    return {{"VEMRA_HTTP_ADDR", "127.0.0.1:" + std::to_string(port)}};
  }

  fs::path dir;
};

TEST_F(Startup, DefaultsLogDemoProfileThenListeningLine) {
  ServerProcess server(serverBinary(), {});
  ASSERT_TRUE(server.started());
  auto profile = server.nextLine();
  auto listening = server.nextLine();
  ASSERT_TRUE(profile && listening);
  EXPECT_EQ(message(*profile), "VEMRA profile: demo (in-memory, 560 seeded articles)");
  // No variables are set, so this is the default port. Only the log is checked: the line is
  // written before a bind error would be, so the test does not depend on port 8080 being free.
  EXPECT_EQ(message(*listening), "VEMRA listening on :8080");
}

TEST_F(Startup, ServesHealthAndTheEmptyProfileMeansDemo) {
  StartedServer started = startOnFreePorts(serverBinary(), {{"VEMRA_PROFILE", ""}});
  ASSERT_TRUE(started.listening);
  ServerProcess& server = *started.process;
  const auto port = started.ports.front();
  ASSERT_TRUE(server.waitFor("VEMRA listening on 127.0.0.1:" + std::to_string(port)));
  EXPECT_THAT(server.seen().front(), ::testing::HasSubstr("VEMRA profile: demo ("));
  std::optional<HttpReply> reply;
  // The listening line is also logged when binding then fails, so it does not prove that the port
  // answers. Hence the retries, up to 200 with 20 ms between them.
  for (int i = 0; i < 200 && !reply; ++i) {
    reply = request(port, "GET", "/health");
    if (!reply) usleep(20'000);
  }
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "{\"status\":\"ok\"}\n");
}

TEST_F(Startup, OtherProfilesReportWhetherADatabaseUrlIsSetAndWarnWhenNearDemo) {
  // Expected in the two cases that leave the token empty; the case with a token must not log it.
  const std::string noToken =
      "VEMRA warning: VEMRA_SSO_TOKEN is empty: single sign-on signs nobody in, so nobody can edit";
  // The profile is compared exactly: "Demo" and " demo" both lose the demo accounts, and being so
  // close to the real name they also get a warning, while "sso" gets none. The leading space is
  // kept, which puts two spaces after "profile:" in the log.
  struct Case {
    std::string profile, url, token;
    std::vector<std::string> expected;
  } cases[] = {
      {"Demo",
       "",
       "",
       {"VEMRA profile: Demo (SSO identity required; PostgreSQL URL configured: false; 560 seeded "
        "articles)",
        "VEMRA warning: VEMRA_PROFILE is \"Demo\", not \"demo\": the demo accounts are off",
        noToken}},
      {" demo",
       "postgres://user:secret@db/x",
       "shared",
       {"VEMRA profile:  demo (SSO identity required; PostgreSQL URL configured: true; 560 seeded "
        "articles)",
        "VEMRA warning: VEMRA_PROFILE is \" demo\", not \"demo\": the demo accounts are off"}},
      {"sso",
       "",
       "",
       {"VEMRA profile: sso (SSO identity required; PostgreSQL URL configured: false; 560 seeded "
        "articles)",
        noToken}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    auto env = envWithPort(freePort());
    env["VEMRA_PROFILE"] = c.profile;
    // An empty field means that the variable is not set at all, rather than set to an empty value.
    if (!c.url.empty()) env["VEMRA_POSTGRES_URL"] = c.url;
    if (!c.token.empty()) env["VEMRA_SSO_TOKEN"] = c.token;
    ServerProcess server(serverBinary(), env);
    ASSERT_TRUE(server.waitFor("VEMRA listening on"));
    // The listening line is the extra one: the "Demo" case expects 3 + 1 = 4 lines, the other two
    // 2 + 1 = 3. An unexpected further warning therefore fails here.
    ASSERT_EQ(server.seen().size(), c.expected.size() + 1);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(message(server.seen()[i]), c.expected[i]);
    }
    // The URL of the second case carries a password, and the log may only say whether a URL is
    // configured.
    for (const auto& line : server.seen())
      EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("secret")));
  }
}

TEST_F(Startup, PortInUseLogsListeningLineThenTheErrorAndExits1) {
  // This socket occupies a port for the whole test. The address starts zeroed, so the port is 0
  // and the system picks a free one.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t len = sizeof a;
  // Reads back the port that was picked; it arrives in network byte order, hence the ntohs below.
  getsockname(holder, reinterpret_cast<sockaddr*>(&a), &len);
  const auto port = ntohs(a.sin_port);

  ServerProcess server(serverBinary(), envWithPort(port));
  // The line appears although the port is taken, because it is logged before the bind error is
  // known.
  ASSERT_TRUE(server.waitFor("VEMRA listening on"));
  auto error = server.nextLine();
  ASSERT_TRUE(error);
  EXPECT_THAT(message(*error), ::testing::HasSubstr("address already in use"));
  EXPECT_EQ(server.waitExit(), 1);
  // The error must be the last line; 200 ms of silence is taken as the end of the log.
  EXPECT_FALSE(server.nextLine(std::chrono::milliseconds(200)));
  close(holder);
}

TEST_F(Startup, UnusableContentFileEndsStartUpBeforeTheProfileLine) {
  // An array that is never closed, a file of no bytes and a second value after the first. The
  // empty file exists, so it is an error and is not filled with the seed as a missing file would
  // be.
  struct Case {
    std::string name, content;
  } cases[] = {{"malformed", "{\"content\": ["}, {"empty", ""}, {"trailing", "{} {}"}};
  for (const auto& c : cases) {
    const fs::path file = dir / (c.name + ".json");
    std::ofstream(file) << c.content;
    auto env = envWithPort(freePort());
    env["VEMRA_CONTENT_FILE"] = file.string();
    ServerProcess server(serverBinary(), env);
    auto line = server.nextLine();
    ASSERT_TRUE(line) << c.name;
    // The match is case-sensitive, so the lower-case "vemra" in the folder's name does not disturb
    // it. It shows that neither the profile line nor a warning came first.
    EXPECT_THAT(message(*line), ::testing::Not(::testing::HasSubstr("VEMRA"))) << c.name;
    EXPECT_THAT(message(*line), ::testing::StartsWith("content file " + file.string() + ": "))
        << c.name;
    EXPECT_EQ(server.waitExit(), 1) << c.name;
    EXPECT_FALSE(server.nextLine(std::chrono::milliseconds(200))) << c.name;
  }
}

TEST_F(Startup, ControlBytesInAValueSentInHeadersEndStartUpWithOneLine) {
  // Either value would add a header line of its own to the replies if its line break were sent as
  // it stands.
  const std::pair<const char*, const char*> cases[] = {
      {"VEMRA_ALLOWED_ORIGINS", "https://a.example\r\nSet-Cookie: stolen=1"},
      {"VEMRA_SSO_HEADER", "X-SSO-Token\nX-Injected: 1"},
  };
  for (const auto& [variable, value] : cases) {
    SCOPED_TRACE(variable);
    auto env = envWithPort(freePort());
    env[variable] = value;
    ServerProcess server(serverBinary(), env);
    const auto line = server.nextLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(message(*line), std::string(variable) + " holds a control byte at position " +
                                  std::to_string(std::string_view(value).find_first_of("\r\n")) +
                                  "; a value sent in header fields may hold none");
    EXPECT_EQ(server.waitExit(), 1);
    EXPECT_FALSE(server.nextLine(std::chrono::milliseconds(200)));
  }
}

TEST_F(Startup, FirstStartWritesTheSeedIntoAMissingDirectoryAndTheNextLoadsIt) {
  // Neither data nor nested exists yet, so the server has to create both levels.
  const fs::path file = dir / "data" / "nested" / "content.json";
  auto env = envWithPort(freePort());
  env["VEMRA_CONTENT_FILE"] = file.string();
  {
    // The block ends this server before the file is read and then overwritten below.
    ServerProcess server(serverBinary(), env);
    ASSERT_TRUE(server.waitFor("VEMRA listening on"));
    EXPECT_EQ(message(server.seen().front()),
              "VEMRA profile: demo (in-memory, 560 seeded articles, now in content file " +
                  file.string() + ")");
  }
  ASSERT_TRUE(fs::exists(file));
  std::stringstream written;
  written << std::ifstream(file).rdbuf();
  EXPECT_THAT(written.str(), ::testing::HasSubstr("\"slug\": \"built-with-ai\""));
  EXPECT_THAT(written.str(), ::testing::Not(::testing::HasSubstr("\"history\"")));
  // No temporary file may be left beside the finished one.
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

  // The next start counts the file's articles and names it.
  std::ofstream(file, std::ios::trunc) << R"({"content":[{"slug":"a","title":"A","body":"b"}]})";
  env["VEMRA_DRAFTS"] = "public";  // the article is a draft, listed here for everyone
  StartedServer started = startOnFreePorts(serverBinary(), env);
  ASSERT_TRUE(started.listening);
  ServerProcess& again = *started.process;
  const auto port = started.ports.front();
  ASSERT_TRUE(again.waitFor("VEMRA listening on"));
  // A count of one uses the singular "article", and the line names the file in place of the seed.
  EXPECT_EQ(message(again.seen().front()),
            "VEMRA profile: demo (in-memory, 1 article from content file " + file.string() + ")");
  std::optional<HttpReply> reply;
  for (int i = 0; i < 200 && !reply; ++i) {
    reply = request(port, "GET", "/api/content");
    if (!reply) usleep(20'000);
  }
  ASSERT_TRUE(reply);
  // The article in the file has no id, and the server gives it 1.
  EXPECT_THAT(reply->body, ::testing::StartsWith("{\"items\":[{\"id\":1,\"slug\":\"a\","));
}

TEST_F(Startup, AllowedOriginsAreSentUnchanged) {
  StartedServer started = startOnFreePorts(
      serverBinary(), {{"VEMRA_ALLOWED_ORIGINS", "https://a.example, https://b.example"}});
  ASSERT_TRUE(started.listening);
  const auto port = started.ports.front();
  std::optional<HttpReply> reply;
  for (int i = 0; i < 200 && !reply; ++i) {
    // No such route is needed: a preflight gets its 204 and the header on whatever path it asks
    // for.
    reply = request(port, "OPTIONS", "/anything");
    if (!reply) usleep(20'000);
  }
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 204);
  // The configured list goes out as one string, neither split nor matched against the origin of
  // the request.
  EXPECT_EQ(reply->header("Access-Control-Allow-Origin"), "https://a.example, https://b.example");
}

}  // namespace
}  // namespace vemra::testing
