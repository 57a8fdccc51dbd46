// Images through the executable with the memory store's files: a kill at any instant of a run of
// concurrent uploads leaves only whole images under their names, and a restart serves every one
// that was answered 201.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "base/sha256.hpp"
#include "content/image_probe.hpp"
#include "reliability/server_harness.hpp"
#include "store/media_store.hpp"
#include "support/image_samples.hpp"
#include "support/layers.hpp"

namespace vemra::testing {
namespace {

using namespace std::chrono_literals;

// A PNG of about `size` bytes, different for every `seed`.
std::string pngNumbered(int seed, std::size_t size) {
  std::string png = pngOf(100 + seed, 100);
  // Filler chunks before IEND keep it well formed.
  const std::string filler(size, static_cast<char>('a' + seed % 26));
  std::string chunk;
  putBigEndian32(chunk, static_cast<std::uint32_t>(filler.size()));
  chunk += "tEXt" + filler;
  putBigEndian32(chunk, 0);
  return png.insert(png.size() - 12, chunk);
}

TEST(MediaUploads, AKillMidUploadsLeavesOnlyWholeImagesAndARestartServesEveryAnsweredOne) {
  TempDir dir;
  const fs::path file = dir.path() / "content.json";
  const fs::path folder = file.string() + ".media";
  const std::map<std::string, std::string> env = {{"VEMRA_DEMO_PASSWORD_ZADU", "zadu-pw"},
                                                  {"VEMRA_CONTENT_FILE", file.string()}};
  std::mutex mu;
  std::map<std::string, std::string> answered;  // address to bytes
  {
    RunningServer server(env);
    ASSERT_TRUE(server.ready());
    const std::string auth = bearer(server.signIn("zadu", "zadu-pw"));
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> uploaders;
    for (int t = 0; t < 8; ++t) {
      uploaders.emplace_back([&] {
        static const std::regex url(R"re("url":"([^"]+)")re");
        while (!stop.load()) {
          const std::string png = pngNumbered(next.fetch_add(1), 1 << 20);
          const HttpReply reply =
              server.send("POST", "/api/media", auth + "Content-Type: image/png\r\n", png);
          std::smatch m;
          if (reply.status == 201 && std::regex_search(reply.body, m, url)) {
            const std::lock_guard lock(mu);
            answered[m[1].str()] = png;
          }
        }
      });
    }
    while (next.load() < 24) std::this_thread::sleep_for(10ms);
    const std::string log = server.killAndReadLog();
    stop = true;
    for (auto& uploader : uploaders) uploader.join();
    EXPECT_FALSE(logShowsAFault(log)) << log;
  }
  ASSERT_FALSE(answered.empty());

  std::size_t whole = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!mediaNameKind(name)) continue;  // a temporary sibling the kill left
    const std::string bytes = readWhole(entry.path());
    EXPECT_EQ(*sha256Hex(bytes), name.substr(0, 64)) << name << " is not whole";
    EXPECT_TRUE(probeImage(bytes)) << name;
    ++whole;
  }
  EXPECT_GE(whole, answered.size());

  RunningServer restarted(env);
  ASSERT_TRUE(restarted.ready());
  for (const auto& [url, bytes] : answered) {
    const HttpReply reply = restarted.get(url);
    EXPECT_EQ(reply.status, 200) << url;
    EXPECT_TRUE(reply.body == bytes) << url << " differs after the restart";
  }
}

}  // namespace
}  // namespace vemra::testing
