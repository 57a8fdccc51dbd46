/*
 * Checks how a failed authoring operation becomes an HTTP answer: the kind of the error picks the
 * status, and the body is a JSON object with an error text.
 */
#include "web/article_reply.hpp"

#include <gtest/gtest.h>

#include <string>

#include "service/content_rules.hpp"

namespace vemra {
namespace {

TEST(AuthoringError, EveryRefusalHasItsStatusAndAStoreOutOfReachIs503) {
  const struct {
    Error error;
    unsigned status;
    std::string body;
  } cases[] = {
      {{"invalid content", ErrorKind::BadInput}, 400, R"({"error":"invalid content"})"},
      {{"content not found", ErrorKind::NotFound}, 404, R"({"error":"content not found"})"},
      {{"not the owner", ErrorKind::NotAllowed}, 403, R"({"error":"not the owner"})"},
      {{std::string(kSlugTaken), ErrorKind::Conflict}, 409, R"({"error":"slug already exists"})"},
      {{std::string(kContentChanged), ErrorKind::Changed}, 412, R"({"error":"content changed"})"},
      {{"rename failed", ErrorKind::StorageFailure}, 503, R"({"error":"store unavailable"})"},
      {{"store unavailable", ErrorKind::Unavailable}, 503, R"({"error":"store unavailable"})"},
  };
  for (const auto& c : cases) {
    http::Response w;
    // A storage failure does not show its own message: "rename failed" is answered as "store
    // unavailable", the same as a store that cannot be reached, while the refusals keep their
    // wording.
    authoringError(w, c.error);
    EXPECT_EQ(w.result_int(), c.status) << c.error.message;
    EXPECT_EQ(w.body(), c.body + "\n") << c.error.message;
  }
}

}  // namespace
}  // namespace vemra
