#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/embedded_files.hpp"
#include "web/handler.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;

constexpr const char* kIndex = "<!doctype html><div id=\"root\"></div>";
constexpr const char* kScript = "console.log('app');";

const EmbeddedFile kWithIndex[] = {
    {"assets/index-abc.js", kScript},
    {"index.html", kIndex},
};
const EmbeddedFile kWithoutIndex[] = {
    {"assets/index-abc.js", kScript},
};

class SinglePageApp : public ::testing::Test {
 protected:
  std::unique_ptr<http::RequestHandler> rootWith(std::optional<AssetTree> assets) {
    handlers.push_back(std::make_unique<Handler>(
        testing_web::handlerOver(std::make_shared<testing_web::FakeStore>(),
                                 std::make_shared<testing_web::FakeVerifier>(), nullptr,
                                 std::move(assets))));
    return handlers.back()->Routes("https://app.example");
  }
  std::vector<std::unique_ptr<Handler>> handlers;
};

void expectIndex(const http::Response& w, const std::string& label) {
  EXPECT_EQ(w.result_int(), 200u) << label;
  EXPECT_EQ(field(w, "Content-Type"), "text/html; charset=utf-8") << label;
  EXPECT_EQ(field(w, "Cache-Control"), "no-cache") << label;
  EXPECT_EQ(field(w, "Access-Control-Allow-Origin"), "https://app.example") << label;
  EXPECT_EQ(w.body(), kIndex) << label;
}

void expectPlainNotFound(const http::Response& w, const std::string& label) {
  EXPECT_EQ(w.result_int(), 404u) << label;
  EXPECT_EQ(field(w, "Content-Type"), "text/plain; charset=utf-8") << label;
  EXPECT_EQ(field(w, "X-Content-Type-Options"), "nosniff") << label;
  EXPECT_EQ(field(w, "Access-Control-Allow-Origin"), "https://app.example") << label;
  EXPECT_EQ(w.body(), "404 page not found\n") << label;
}

TEST_F(SinglePageApp, EveryPathThatNamesNoFileGetsTheIndex) {
  const auto root = rootWith(AssetTree(kWithIndex));
  const struct {
    const char* method;
    const char* path;
  } cases[] = {
      {"GET", "/"},
      {"POST", "/"},
      {"PUT", "/"},
      {"GET", "/content/go-intro"},
      {"GET", "/protected"},
      {"GET", "/api/auth"},
      {"GET", "/api/nothing/here"},
      {"GET", "/health/"},
      {"GET", "/assets/"},
      {"GET", "/assets/index-abc.js/"},
      {"GET", "/index.htm"},
  };
  for (const auto& c : cases) {
    expectIndex(testing_web::serve(*root, request(c.method, c.path)),
                std::string(c.method) + " " + c.path);
  }
}

TEST_F(SinglePageApp, NamedFilesGoToTheFileServer) {
  const auto root = rootWith(AssetTree(kWithIndex));
  const http::Response script = testing_web::serve(*root, request("GET", "/assets/index-abc.js"));
  EXPECT_EQ(script.result_int(), 200u);
  EXPECT_EQ(script.body(), kScript);
  EXPECT_EQ(script.count("Cache-Control"), 0u);
  EXPECT_EQ(field(script, "Access-Control-Allow-Origin"), "https://app.example");

  // A folder and the document by name are the file server's redirects, not the index.
  EXPECT_EQ(testing_web::serve(*root, request("GET", "/assets")).result_int(), 301u);
  EXPECT_EQ(testing_web::serve(*root, request("GET", "/index.html")).result_int(), 301u);
}

TEST_F(SinglePageApp, WithoutTreeOrIndexTheFallbackIsNotFound) {
  const auto noTree = rootWith(std::nullopt);
  for (const char* path : {"/", "/content/go-intro", "/assets/index-abc.js"}) {
    expectPlainNotFound(testing_web::serve(*noTree, request("GET", path)),
                        std::string("no tree ") + path);
  }

  const auto noIndex = rootWith(AssetTree(kWithoutIndex));
  for (const char* path : {"/", "/content/go-intro", "/assets/"}) {
    expectPlainNotFound(testing_web::serve(*noIndex, request("GET", path)),
                        std::string("no index ") + path);
  }
  // Named files are still served.
  const http::Response script =
      testing_web::serve(*noIndex, request("GET", "/assets/index-abc.js"));
  EXPECT_EQ(script.result_int(), 200u);
  EXPECT_EQ(script.body(), kScript);
}

}  // namespace
}  // namespace vemra
