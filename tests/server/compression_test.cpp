// The built front end as the executable serves it: every compressed form decodes to the identity
// bytes, ranges come from the identity form, a repeat visit revalidates to 304, and the first
// load's transfer (with the first page of articles) with and without compression.

#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <regex>

#include "support/decompress.hpp"
#include "support/http_client.hpp"
#include "support/layers.hpp"
#include "support/process.hpp"
#include "support/server_start.hpp"

namespace vemra::testing {
namespace {

// One server process serves the whole suite: it is started once, kept in static members and
// reached by the tests through get(). Tests therefore must not change what it serves, since a
// later test would see the change.
class Compression : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartedServer started = startOnFreePorts(serverBinary(), {});
    server = std::move(started.process);
    port = started.ports.front();
    ASSERT_TRUE(started.listening);
    // Waits until /health answers, up to 200 tries with 20 ms between them, about 4 seconds of
    // sleeping. Running out of tries is not a failure here; the tests then see empty replies.
    for (int i = 0; i < 200 && !request(port, "GET", "/health"); ++i) usleep(20'000);
  }
  static void TearDownTestSuite() { server.reset(); }

  // The headers are raw lines, so each must end in CRLF. A request without a reply becomes a
  // default HttpReply, which lets callers compare fields without unwrapping an optional.
  static HttpReply get(const std::string& target, const std::string& headers = "") {
    return request(port, "GET", target, headers).value_or(HttpReply{});
  }
  // The script's and the style sheet's paths, as the document names them.
  static std::vector<std::string> assetPaths() {
    const std::string document = get("/").body;
    static const std::regex asset(R"re((/assets/[A-Za-z0-9_.-]+\.(?:js|css)))re");
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(document.begin(), document.end(), asset);
         it != std::sregex_iterator(); ++it) {
      paths.push_back((*it)[1].str());
    }
    return paths;
  }

  static inline std::uint16_t port = 0;
  static inline std::unique_ptr<ServerProcess> server;
};

TEST_F(Compression, EveryFormDecodesToTheIdentityBytes) {
  const auto paths = assetPaths();
  // Matches are not deduplicated, so a path named twice in the document would raise the count too.
  ASSERT_EQ(paths.size(), 2u);
  for (const std::string& path : paths) {
    const HttpReply identity = get(path);
    ASSERT_EQ(identity.status, 200) << path;
    EXPECT_EQ(identity.header("Content-Encoding"), "") << path;
    // Even the identity reply names Accept-Encoding in Vary, so that a shared cache does not reuse
    // one form for a client that asked for another.
    EXPECT_EQ(identity.header("Vary"), "Origin, Accept-Encoding") << path;
    EXPECT_EQ(identity.header("Cache-Control"), "public, max-age=31536000, immutable") << path;

    const HttpReply gzip = get(path, "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(gzip.header("Content-Encoding"), "gzip") << path;
    EXPECT_EQ(gunzip(gzip.body), identity.body) << path;

    const HttpReply brotli = get(path, "Accept-Encoding: br, gzip\r\n");
    EXPECT_EQ(brotli.header("Content-Encoding"), "br") << path;
    EXPECT_EQ(unbrotli(brotli.body), identity.body) << path;
    EXPECT_LT(brotli.body.size(), identity.body.size() / 2) << path;
    // A tag stands for exact bytes, so two encodings of one asset need two tags.
    EXPECT_NE(brotli.header("ETag"), identity.header("ETag")) << path;
  }
}

TEST_F(Compression, RangesOfACompressedAssetComeFromTheIdentityForm) {
  const std::string script = assetPaths().at(0);
  const HttpReply identity = get(script);
  // Range ends are inclusive: 100-199 is 100 bytes, which is why the comparison below takes
  // substr(100, 100). The offsets count identity bytes although the client also accepts br.
  const HttpReply part = get(script, "Accept-Encoding: br, gzip\r\nRange: bytes=100-199\r\n");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.header("Content-Encoding"), "");
  EXPECT_EQ(part.header("Content-Range"), "bytes 100-199/" + std::to_string(identity.body.size()));
  EXPECT_EQ(part.body, identity.body.substr(100, 100));
}

TEST_F(Compression, ARepeatVisitRevalidatesWithItsTag) {
  const std::string script = assetPaths().at(0);
  const HttpReply first = get(script, "Accept-Encoding: br\r\n");
  // The same Accept-Encoding goes out again because the tag belongs to the br form only.
  const HttpReply again =
      get(script, "Accept-Encoding: br\r\nIf-None-Match: " + first.header("ETag") + "\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  EXPECT_EQ(again.header("ETag"), first.header("ETag"));
  // The document is never cached without asking.
  EXPECT_EQ(get("/").header("Cache-Control"), "no-cache");
}

TEST_F(Compression, FirstLoadTransfersAFractionOfTheBytes) {
  // Only bodies are summed; header bytes are left out of both totals.
  std::size_t plain = get("/").body.size();
  std::size_t compressed = get("/", "Accept-Encoding: br, gzip\r\n").body.size();
  std::vector<std::string> paths = assetPaths();
  paths.push_back("/api/content");  // the list page's first page of articles
  for (const std::string& path : paths) {
    plain += get(path).body.size();
    compressed += get(path, "Accept-Encoding: br, gzip\r\n").body.size();
  }
  std::cout << "first load (document, script, style sheet, first page): " << plain
            << " bytes plain, " << compressed << " bytes with br, gzip ("
            << (100.0 * compressed / plain) << " %)\n";
  // The integer form of compressed / plain <= 0.35: with 1000 plain bytes, 350 compressed still
  // pass (35000 <= 35000) and 351 do not.
  EXPECT_LE(compressed * 100, plain * 35);
}

}  // namespace
}  // namespace vemra::testing
