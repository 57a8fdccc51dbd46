/*
 * Answers a failed operation by looking up one cell of a constant table, first by Operation and
 * then by ErrorKind, and writing its status and text through jsonError. No code branches on an
 * operation or a kind, so an answer is changed by editing its cell. Both enums index the table by
 * numeric value, so rows and columns must keep the order of the enumerators. A caller without an
 * identity bypasses the table.
 */
#include "web/error_replies.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "web/json_reply.hpp"

namespace vemra::web {
namespace {

struct ErrorReply {
  unsigned status;
  // Empty: the error's own text.
  std::string_view fixedText;
};

constexpr std::size_t kErrorKinds = 7;
constexpr std::size_t kOperations = 6;

constexpr std::string_view kMissing = "content not found";
constexpr std::string_view kOutage = "store unavailable";

// Columns in the order of ErrorKind: BadInput, NotFound, NotAllowed, Conflict, Changed,
// StorageFailure, Unavailable.
constexpr std::array<std::array<ErrorReply, kErrorKinds>, kOperations> kReplies{{
    // ReadArticle
    {{{404, kMissing},
      {404, kMissing},
      {404, kMissing},
      {404, kMissing},
      {404, kMissing},
      {404, kMissing},
      {404, kMissing}}},
    // ReadList
    {{{500, {}}, {500, {}}, {500, {}}, {500, {}}, {500, {}}, {500, {}}, {500, {}}}},
    // Edit
    {{{400, {}}, {400, {}}, {400, {}}, {409, {}}, {412, {}}, {400, {}}, {503, {}}}},
    // Create
    {{{400, {}}, {404, {}}, {403, {}}, {409, {}}, {412, {}}, {503, kOutage}, {503, kOutage}}},
    // Retire
    {{{404, kMissing}, {404, {}}, {403, {}}, {409, {}}, {412, {}}, {503, kOutage}, {503, kOutage}}},
    // History
    {{{404, kMissing},
      {404, {}},
      {404, kMissing},
      {404, kMissing},
      {404, kMissing},
      {503, kOutage},
      {503, kOutage}}},
}};

// Unavailable and History must stay the last enumerators for these checks to hold. Two enumerators
// swapped before them would still compile, and each would answer with the other's cell.
static_assert(static_cast<std::size_t>(ErrorKind::Unavailable) + 1 == kErrorKinds);
static_assert(static_cast<std::size_t>(Operation::History) + 1 == kOperations);

}  // namespace

void refuseOperation(http::Response& w, Operation op, const Error& e) {
  const ErrorReply& reply =
      kReplies[static_cast<std::size_t>(op)][static_cast<std::size_t>(e.kind)];
  // Create with Conflict finds {409, {}} and sends e.message; Create with StorageFailure finds a
  // fixed text and sends "store unavailable", which keeps the store's own message out of the
  // reply.
  jsonError(w, reply.status,
            reply.fixedText.empty() ? std::string_view(e.message) : reply.fixedText);
}

void refuseUnidentified(http::Response& w, const auth::Identity& who) {
  if (who.unavailable) return jsonError(w, 503, "store unavailable");
  jsonError(w, 401, "authentication required");
}

}  // namespace vemra::web
