/*
 * Fixes the status and JSON body that refuseOperation writes for each pairing of the six
 * operations and seven error kinds in its table, 42 replies in all. A reply's position in its row
 * selects the error kind from kKinds, so the two must keep the same order.
 */
#include "web/error_replies.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/layers.hpp"

namespace vemra {
namespace {

// This is the column order of the table below: in the Edit row, index 3 is Conflict with 409 and
// index 4 is Changed with 412. The loop runs to this array's size, so another kind also needs a
// longer replies array and one more entry in each row.
constexpr std::array kKinds{ErrorKind::BadInput,   ErrorKind::NotFound, ErrorKind::NotAllowed,
                            ErrorKind::Conflict,   ErrorKind::Changed,  ErrorKind::StorageFailure,
                            ErrorKind::Unavailable};

// Every operation against every kind, with the store's text "why": the status and whether the
// body is that text (empty want) or a fixed one.
TEST(ErrorReplies, EveryOperationAnswersEveryKindAsTheEndpointsAlwaysDid) {
  struct Reply {
    unsigned status;
    const char* fixed;
  };
  const struct {
    Operation op;
    std::array<Reply, 7> replies;
  } cases[] = {
      {Operation::ReadArticle,
       {{{404, "content not found"},
         {404, "content not found"},
         {404, "content not found"},
         {404, "content not found"},
         {404, "content not found"},
         {404, "content not found"},
         {404, "content not found"}}}},
      {Operation::ReadList,
       {{{500, ""}, {500, ""}, {500, ""}, {500, ""}, {500, ""}, {500, ""}, {500, ""}}}},
      {Operation::Edit,
       {{{400, ""}, {400, ""}, {400, ""}, {409, ""}, {412, ""}, {400, ""}, {503, ""}}}},
      {Operation::Create,
       {{{400, ""},
         {404, ""},
         {403, ""},
         {409, ""},
         {412, ""},
         {503, "store unavailable"},
         {503, "store unavailable"}}}},
      {Operation::Retire,
       {{{404, "content not found"},
         {404, ""},
         {403, ""},
         {409, ""},
         {412, ""},
         {503, "store unavailable"},
         {503, "store unavailable"}}}},
      {Operation::History,
       {{{404, "content not found"},
         {404, ""},
         {404, "content not found"},
         {404, "content not found"},
         {404, "content not found"},
         {503, "store unavailable"},
         {503, "store unavailable"}}}},
  };
  for (const auto& c : cases) {
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
      http::Response w;
      // The same store text goes into every cell, so a fixed reply proves that the text was
      // withheld: a StorageFailure answers "store unavailable" for Create but passes "why" through
      // for ReadList.
      refuseOperation(w, c.op, Error{"why", kKinds[k]});
      const std::string text = *c.replies[k].fixed ? c.replies[k].fixed : "why";
      const std::string label = std::to_string(static_cast<int>(c.op)) + "/" + std::to_string(k);
      EXPECT_EQ(w.result_int(), c.replies[k].status) << label;
      EXPECT_EQ(w.body(), R"({"error":")" + text + "\"}\n") << label;
      EXPECT_EQ(w[http::beast::field::content_type], "application/json") << label;
    }
  }
}

}  // namespace
}  // namespace vemra
