// SIGTERM stops the executable gracefully: it stops accepting, closes idle connections, answers
// the request in flight and keeps its edit, then exits with status 0.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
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
using ::testing::HasSubstr;

// Two connections are held across the signal: one whose request is already answered and one whose
// body is half sent. The first must be closed at once, while the second must still get its reply
// and have its edit saved before the process exits.
TEST(GracefulStop, AnswersTheRequestInFlightKeepsItsEditAndExits0) {
  ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set";
  const fs::path file =
      fs::temp_directory_path() / ("vemra-graceful-stop-" + std::to_string(getpid()) + ".json");
  // A leftover file would be loaded in place of the seed, and the edit below needs the seeded
  // article.
  fs::remove(file);
  StartedServer started = startOnFreePorts(
      serverBinary(),
      {{"VEMRA_CONTENT_FILE", file.string()}, {"VEMRA_DEMO_PASSWORD_ZADU", "zadu-stop-pass"}});
  ASSERT_TRUE(started.listening);
  ServerProcess& server = *started.process;
  const std::uint16_t port = started.ports.front();
  ASSERT_TRUE(server.waitFor("VEMRA listening on"));

  const auto signedIn = request(port, "POST", "/api/auth/sudo", "",
                                R"({"username":"zadu","password":"zadu-stop-pass"})");
  ASSERT_TRUE(signedIn);
  std::smatch token;
  ASSERT_TRUE(std::regex_search(signedIn->body, token, std::regex(R"re("token":"([0-9a-f]+)")re")));

  Connection idle(port);
  ASSERT_TRUE(idle.send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  // The reply has to be read first; until then the connection could still count as busy when the
  // signal arrives.
  ASSERT_TRUE(idle.read());

  // An edit whose body is still arriving when the signal comes.
  const std::string edit = R"({"title":"Kept through the stop","body":"b","status":"published"})";
  Connection inFlight(port);
  // Content-Length announces the whole edit but only its first 10 bytes follow, so the server has
  // to wait for the rest.
  ASSERT_TRUE(inFlight.send(
      "PUT /api/content/built-with-ai HTTP/1.1\r\nHost: localhost\r\n"
      "Authorization: Bearer " +
      token[1].str() + "\r\nContent-Type: application/json\r\n" +
      "Content-Length: " + std::to_string(edit.size()) + "\r\n\r\n" + edit.substr(0, 10)));
  usleep(100'000);  // the header is read and the body is being waited for

  ASSERT_EQ(kill(server.pid(), SIGTERM), 0);
  // A signal is handled asynchronously, so this line is awaited before the two checks that depend
  // on the stop having begun.
  ASSERT_TRUE(server.waitFor("VEMRA stopping"));
  EXPECT_TRUE(idle.closedByPeer());
  // The unfinished request keeps the process alive at this point, so a failed connect means that
  // accepting has stopped, not that the server has already exited.
  EXPECT_FALSE(Connection(port).connected()) << "still accepting";

  // Continues at byte 10, which completes the announced length.
  ASSERT_TRUE(inFlight.send(edit.substr(10)));
  const auto reply = inFlight.read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->header("Connection"), "close");

  // The file is read only after the exit, when nothing can write to it any more.
  EXPECT_EQ(server.waitExit(), 0);
  ASSERT_TRUE(server.waitFor("VEMRA stopped"));
  std::stringstream kept;
  kept << std::ifstream(file).rdbuf();
  EXPECT_THAT(kept.str(), HasSubstr("\"title\": \"Kept through the stop\""));
  fs::remove(file);
}

TEST(GracefulStop, AnIdleServerStopsAtOnce) {
  ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set";
  StartedServer started = startOnFreePorts(serverBinary(), {});
  ASSERT_TRUE(started.listening);
  ServerProcess& server = *started.process;
  ASSERT_TRUE(server.waitFor("VEMRA listening on"));
  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(server.pid(), SIGTERM), 0);
  EXPECT_EQ(server.waitExit(), 0);
  // The clock starts before the signal, so the 3 seconds cover the whole stop including the exit.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

}  // namespace
}  // namespace vemra::testing
