// Hostile clients against the executable under an address-space limit, as in a memory-capped
// container: bodies that no endpoint takes, replies that are never read, bodies trickled in,
// connections left idle, a link planted where the content file's temporary sibling used to go, a
// password guessed. For each: the process lives, a fresh connection's health check is answered
// within a second, resident memory stays under the budget plus a fixed margin, and an edit made
// meanwhile reaches the content file. Afterwards the idle process gives its memory back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "content/content_query.hpp"
#include "reliability/server_harness.hpp"
#include "support/image_samples.hpp"
#include "support/layers.hpp"

namespace vemra::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;

const std::string kArticle = "/api/content/built-with-ai";  // zadu's
constexpr long kBudgetMiB = 64;
// What the server may hold beyond its budget: its threads, buffers and caches.
constexpr long kMarginMiB = 48;
// Far below what the shapes would take from a server that read every body and kept every reply.
constexpr long long kAddressSpace = 512LL << 20;

// An executable built without sanitizers: theirs reserve far more address space than any limit
// that matters. VEMRA_PLAIN_SERVER_BIN, else the Release build beside the tests' build, else the
// tests' own executable when it is a plain one.
std::string plainServerBinary() {
  std::vector<fs::path> candidates;
  if (const char* plain = std::getenv("VEMRA_PLAIN_SERVER_BIN")) candidates.emplace_back(plain);
  const fs::path tested = serverBinary();
  if (!tested.empty()) {
    candidates.push_back(tested.parent_path().parent_path() / "release" / "vemra-server");
    candidates.push_back(tested);
  }
  for (const fs::path& candidate : candidates) {
    if (!fs::exists(candidate)) continue;
    const std::string bytes = readWhole(candidate);
    if (bytes.find("__asan_init") == std::string::npos &&
        bytes.find("__tsan_init") == std::string::npos) {
      return candidate.string();
    }
  }
  return "";
}

// A connected socket whose receive buffer is small, so that unread replies stay with the server.
int connectSmall(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// Sends what the socket takes now, without waiting.
void sendSome(int fd, const std::string& bytes) {
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string edit(const std::string& title) {
  return R"({"title":")" + title + R"(","body":"b","status":"published"})";
}

long residentKiB() { return serverMemoryKiB("VmRSS:").value_or(-1); }

// A script in dir that runs binary under the address-space limit, on one CPU.
fs::path cappedWrapper(const TempDir& dir, const std::string& binary) {
  const fs::path wrapper = dir.path() / "capped";
  std::ofstream(wrapper) << "#!/bin/sh\n"
                         << "cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')\n"
                         << "exec prlimit --as=" << kAddressSpace << " taskset -c \"$cpu\" '"
                         << binary << "'\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  return wrapper;
}

struct Shape {
  const char* name;
  // Opens the hostile connections and leaves them as they are; returns their sockets.
  std::function<std::vector<int>()> open;
  // Checks what the server did to them, once the common checks have run.
  std::function<void(const std::vector<int>&)> check = [](const std::vector<int>&) {};
};

TEST(HostileShapes, NoShapeEndsTheProcessTakesItsMemoryOrStopsOthers) {
  const std::string binary = plainServerBinary();
  if (binary.empty()) GTEST_SKIP() << "needs a build without sanitizers (VEMRA_PLAIN_SERVER_BIN)";
  TempDir dir;
  const fs::path file = dir.path() / "content.json";
  // Yesterday's fixed temporary name, planted before the first write, pointing at a victim.
  const fs::path victim = dir.path() / "victim";
  std::ofstream(victim) << "not the server's";
  fs::create_symlink(victim, file.string() + ".tmp");
  const fs::path wrapper = cappedWrapper(dir, binary);
  RunningServer server({{"VEMRA_DEMO_PASSWORD_ZADU", "zadu-pw"},
                        {"VEMRA_DEMO_PASSWORD_TUX", "tux-pw"},
                        {"VEMRA_CONTENT_FILE", file.string()},
                        {"VEMRA_HTTP_MEMORY_MIB", std::to_string(kBudgetMiB)},
                        {"VEMRA_HTTP_IDLE_SECONDS", "1"}},
                       wrapper.string());
  ASSERT_TRUE(server.ready());
  const std::string auth = bearer(server.signIn("zadu", "zadu-pw"));
  std::smatch script;
  const std::string index = server.get("/").body;
  ASSERT_TRUE(std::regex_search(index, script, std::regex(R"(/assets/index-[^"]+\.js)")));
  ASSERT_EQ(server.get(script.str()).status, 200);
  ASSERT_EQ(server.get("/api/content?limit=100").status, 200);
  const long before = residentKiB();
  ASSERT_GT(before, 0);

  std::string manyRanges = "Range: bytes=0-0";
  for (int i = 1; i < 5'000; ++i)
    manyRanges += "," + std::to_string(2 * i) + "-" + std::to_string(2 * i);
  manyRanges += "\r\n";
  const std::string bigList = rawRequest("GET", "/api/content?limit=100", "");
  const auto many = [&](int count, const std::function<void(int)>& each) {
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
      const int fd = connectSmall(server.port());
      if (fd < 0) break;
      each(fd);
      fds.push_back(fd);
    }
    EXPECT_EQ(fds.size(), static_cast<std::size_t>(count));
    return fds;
  };
  const Shape shapes[] = {
      {"unread bodies on routes that take none",
       [&] {
         return many(120, [&](int fd) {
           const bool anonymousEdit = fd % 2 == 0;
           sendSome(fd,
                    rawRequest(anonymousEdit ? "PUT" : "POST", anonymousEdit ? kArticle : "/health",
                               "Content-Length: 8388608\r\n") +
                        std::string(64 << 10, 'x'));
         });
       }},
      {"range replies never read",
       [&] {
         return many(200,
                     [&](int fd) { sendSome(fd, rawRequest("GET", script.str(), manyRanges)); });
       }},
      {"100-article replies never read",
       [&] {
         return many(100, [&](int fd) {
           std::string pipelined;
           for (int i = 0; i < 20; ++i) pipelined += bigList;
           sendSome(fd, pipelined);
         });
       }},
      {"bodies trickled in on the edit path",
       [&] {
         return many(50, [&](int fd) {
           sendSome(fd, rawRequest("PUT", kArticle, auth + "Content-Length: 1048576\r\n") +
                            R"({"title":")");
         });
       }},
      {"kept-alive connections left idle",
       [&] { return many(100, [&](int fd) { sendSome(fd, rawRequest("GET", "/health", "")); }); },
       [&](const std::vector<int>& fds) {
         std::this_thread::sleep_for(1500ms);
         int open = 0;
         for (const int fd : fds) {
           char chunk[4096];
           ssize_t n;
           while ((n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) {
           }
           open += n < 0 && errno == EAGAIN;
         }
         EXPECT_EQ(open, 0) << "connections still open past the idle timeout";
       }},
      {"six wrong passwords", [] { return std::vector<int>{}; },
       [&](const std::vector<int>&) {
         for (int i = 0; i < 6; ++i) {
           const HttpReply r = server.send("POST", "/api/auth/sudo", "",
                                           R"({"username":"tux","password":"guess"})");
           EXPECT_EQ(r.status, i < 5 ? 401 : 429) << i;
           if (i == 5) {
             EXPECT_EQ(r.body, "{\"error\":\"too many attempts\"}\n");
           }
         }
         EXPECT_EQ(server.signIn("tux", "tux-pw"), "") << "the right password must wait too";
       }},
  };
  const auto start = Clock::now();
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::vector<int> fds = shape.open();
    const std::string title = "meanwhile " + std::to_string(&shape - shapes);
    EXPECT_EQ(server.send("PUT", kArticle, auth, edit(title)).status, 200);
    const auto asked = Clock::now();
    EXPECT_EQ(server.get("/health").status, 200);
    EXPECT_LT(Clock::now() - asked, 1s);
    const long resident = residentKiB();
    ASSERT_GT(resident, 0) << "the server is gone";
    EXPECT_LT(resident, before + ((kBudgetMiB + kMarginMiB) << 10)) << "KiB resident";
    // Saved for good: a restart from the files as they are now finds it.
    const auto restarted = restartedFromCopies(file, dir.path() / "restarted");
    ASSERT_TRUE(restarted);
    EXPECT_EQ(findArticle(*restarted->snapshot(), "built-with-ai").value().title, title);
    shape.check(fds);
    for (const int fd : fds) resetAndClose(fd);
  }
  EXPECT_LT(Clock::now() - start, 20s);

  EXPECT_EQ(readWhole(victim), "not the server's");
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with("content.json.tmp-")) << name << " left behind";
  }

  // The burst is over: the idle process returns to at most twice what it held before.
  long resident = residentKiB();
  for (const auto until = Clock::now() + 10s; resident > 2 * before && Clock::now() < until;) {
    std::this_thread::sleep_for(200ms);
    resident = residentKiB();
  }
  EXPECT_LE(resident, 2 * before) << "KiB resident 10 s after the burst; before it: " << before;
  const std::string log = server.killAndReadLog();
  EXPECT_FALSE(logShowsAFault(log)) << log;
  EXPECT_THAT(log, HasSubstr("demo sign-in failed for \"tux\""));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("guess")));
}

// Fifty authors upload a 10 MiB image each at once: the bodies are held within the memory budget
// (the others answered 503 and may try again), the process lives under the address-space limit,
// and every image answered 201 is kept whole.
TEST(HostileShapes, FiftyConcurrentLargeUploadsStayWithinTheBudget) {
  const std::string binary = plainServerBinary();
  if (binary.empty()) GTEST_SKIP() << "needs a build without sanitizers (VEMRA_PLAIN_SERVER_BIN)";
  TempDir dir;
  const fs::path file = dir.path() / "content.json";
  RunningServer server({{"VEMRA_DEMO_PASSWORD_ZADU", "zadu-pw"},
                        {"VEMRA_CONTENT_FILE", file.string()},
                        {"VEMRA_HTTP_MEMORY_MIB", std::to_string(kBudgetMiB)}},
                       cappedWrapper(dir, binary).string());
  ASSERT_TRUE(server.ready());
  const std::string auth = bearer(server.signIn("zadu", "zadu-pw"));
  const long before = residentKiB();
  ASSERT_GT(before, 0);

  constexpr int kUploads = 50;
  std::vector<int> statuses(kUploads);
  std::atomic<long> peak{0};
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done.load()) {
      peak = std::max(peak.load(), residentKiB());
      std::this_thread::sleep_for(20ms);
    }
  });
  std::vector<std::thread> uploaders;
  for (int i = 0; i < kUploads; ++i) {
    uploaders.emplace_back([&, i] {
      std::string png = pngOf(100 + i, 100);
      std::string filler;
      // Just within the upload limit of 10 MiB.
      putBigEndian32(filler, (10 << 20) - 4096);
      filler += "tEXt" + std::string((10 << 20) - 4096, 'f');
      putBigEndian32(filler, 0);
      png.insert(png.size() - 12, filler);
      statuses[i] =
          server.send("POST", "/api/media", auth + "Content-Type: image/png\r\n", png).status;
    });
  }
  for (auto& uploader : uploaders) uploader.join();
  done = true;
  watcher.join();

  const int taken = static_cast<int>(std::count(statuses.begin(), statuses.end(), 201));
  const int busy = static_cast<int>(std::count(statuses.begin(), statuses.end(), 503));
  EXPECT_GT(taken, 0);
  std::string seen;
  for (const int status : statuses) seen += std::to_string(status) + " ";
  EXPECT_EQ(taken + busy, kUploads) << "every upload is taken or refused as busy: " << seen;
  EXPECT_LT(peak.load(), before + ((kBudgetMiB + kMarginMiB) << 10)) << "KiB resident at peak";
  EXPECT_TRUE(server.serving());
  std::size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(file.string() + ".media")) {
    kept += entry.path().filename().string().find(".tmp-") == std::string::npos;
  }
  EXPECT_EQ(kept, static_cast<std::size_t>(taken));
  const std::string log = server.killAndReadLog();
  EXPECT_FALSE(logShowsAFault(log)) << log;
}

}  // namespace
}  // namespace vemra::testing
