#include "http/preconditions.hpp"

#include "http/http_space.hpp"

namespace vemra::http {
namespace {

// The length of the entity tag (`"text"` or `W/"text"`) that `s` starts with, or 0 when it
// does not start with one.
std::size_t entityTagLength(std::string_view s) {
  const std::size_t open = s.starts_with("W/") ? 2 : 0;
  if (s.size() < open + 2 || s[open] != '"') return 0;
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') return i + 1;
    if (c != 0x21 && (c < 0x23 || c == 0x7F)) return 0;
  }
  return 0;
}

// Whether `tag` (as it stands in a request) names `etag`. Weak comparison ignores the "W/" mark;
// strong comparison lets no weak tag match.
bool tagMatches(std::string_view tag, std::string_view etag, bool weakComparison) {
  if (etag.empty()) return false;
  if (tag.starts_with("W/")) {
    if (!weakComparison) return false;
    tag.remove_prefix(2);
  }
  return tag == etag;
}

// Whether an If-Match or If-None-Match list holds the wildcard or `etag`. Reading stops at the
// first member that is not an entity tag.
bool listMatches(std::string_view list, std::string_view etag, bool weakComparison) {
  for (;;) {
    list = trimHttpSpace(list);
    if (list.empty()) return false;
    if (list.front() == ',') {
      list.remove_prefix(1);
      continue;
    }
    if (list.front() == '*') return true;
    const std::size_t tag = entityTagLength(list);
    if (tag == 0) return false;
    if (tagMatches(list.substr(0, tag), etag, weakComparison)) return true;
    list.remove_prefix(tag);
  }
}

bool safeMethod(const Message& request) {
  return request.method() == beast::verb::get || request.method() == beast::verb::head;
}

}  // namespace

Precondition checkPreconditions(const Message& request, std::string_view etag) {
  const std::string_view ifMatch = trimHttpSpace(request[beast::field::if_match]);
  if (!ifMatch.empty() && !listMatches(ifMatch, etag, false)) return Precondition::Failed;
  const std::string_view ifNoneMatch = trimHttpSpace(request[beast::field::if_none_match]);
  if (!ifNoneMatch.empty() && listMatches(ifNoneMatch, etag, true)) {
    return safeMethod(request) ? Precondition::NotModified : Precondition::Failed;
  }
  return Precondition::Proceed;
}

bool rangeApplies(const Message& request, std::string_view etag) {
  if (!safeMethod(request)) return true;
  const std::string_view ifRange = trimHttpSpace(request[beast::field::if_range]);
  return ifRange.empty() || tagMatches(ifRange, etag, false);
}

}  // namespace vemra::http
