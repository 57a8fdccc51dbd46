// The editor's preview through the root handler: only an identified author gets one, bounded as a
// save, rendered exactly as readers get the body, and nothing is stored.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "content/content_rules.hpp"
#include "content/markdown.hpp"
#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::request;

// Keeps the store at hand beside the App so that a test can check it was not touched. The order of
// the members matters: root is built from store and demo, and zadu logs in through demo.
class Preview : public ::testing::Test {
 protected:
  std::shared_ptr<testing_web::FakeStore> store = std::make_shared<testing_web::FakeStore>();
  std::shared_ptr<DemoAuth> demo =
      std::make_shared<DemoAuth>(std::map<std::string, std::string>{{"zadu", "zadu-Pass"}});
  std::unique_ptr<App> root =
      testing_web::appOver(store, std::make_shared<testing_web::FakeVerifier>(), demo);
  const testing_web::Fields zadu = {
      {"Authorization", "Bearer " + demo->login("zadu", "zadu-Pass").value().token}};

  http::Response post(const testing_web::Fields& who, std::string body,
                      const char* method = "POST") {
    const http::Request r = request(method, "/api/preview", {}, who, std::move(body));
    return testing_web::serve(*root, r);
  }
};

TEST_F(Preview, RendersTheBodyAsReadersGetIt) {
  // The doubled backslashes put the JSON escape \n into the request, so the Markdown renderer
  // receives real line breaks and sees a heading and two paragraphs.
  const std::string body = "## Why\\n\\n<script>alert(1)</script>\\n\\n[x](javascript:alert(1))";
  const http::Response w = post(zadu, R"({"title":"T","body":")" + body + R"("})");
  EXPECT_EQ(w.result_int(), 200u);
  EXPECT_EQ(w.body(), R"({"html":"\u003ch2 id=\"why\"\u003eWhy\u003c/h2\u003e\n)"
                      R"(\u003cp\u003e\u0026lt;script\u0026gt;alert(1)\u0026lt;/script\u0026gt;)"
                      R"(\u003c/p\u003e\n\u003cp\u003ex\u003c/p\u003e\n"})"
                      "\n");
  EXPECT_EQ(store->calls, 0) << "a preview reads and stores nothing";
}

TEST_F(Preview, RefusesWhatASaveWouldRefuse) {
  // One byte over the bound, the smallest body that has to be refused.
  const std::string tooLong(content::kMaxBodyBytes + 1, 'a');
  const struct {
    const char* name;
    testing_web::Fields who;
    std::string body;
    const char* method;
    unsigned status;
  } cases[] = {
      {"no identity", {}, R"({"body":"x"})", "POST", 401},
      {"not JSON", zadu, "{", "POST", 400},
      {"not an article", zadu, R"({"body":1})", "POST", 400},
      {"a body over the bound", zadu, R"({"body":")" + tooLong + R"("})", "POST", 400},
      {"a read", zadu, "", "GET", 405},
  };
  for (const auto& c : cases) {
    const http::Response w = post(c.who, c.body, c.method);
    EXPECT_EQ(w.result_int(), c.status) << c.name;
    // A refusal must not carry a rendering along with its status.
    EXPECT_EQ(w.body().find("html"), std::string::npos) << c.name;
  }
  // Three different cases above answer 400, so the message is checked here to show that the size
  // was the reason.
  EXPECT_EQ(post(zadu, R"({"body":")" + tooLong + R"("})").body(),
            "{\"error\":\"content too large\"}\n");
}

// Method and identity decide this, and the requests here carry no body. For an anonymous request
// or a GET the answer is false, so a body that would be refused anyway need not be read.
TEST_F(Preview, ReadsTheBodyOnlyOfAnIdentifiedPost) {
  EXPECT_TRUE(root->readsBody(request("POST", "/api/preview", {}, zadu)));
  EXPECT_FALSE(root->readsBody(request("POST", "/api/preview")));
  EXPECT_FALSE(root->readsBody(request("GET", "/api/preview", {}, zadu)));
}

}  // namespace
}  // namespace vemra
