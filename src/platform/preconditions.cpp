#include "platform/preconditions.hpp"

#include "platform/http_space.hpp"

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

// Whether an If-Match or If-None-Match list holds the wildcard. Reading stops at the first
// member that is not an entity tag; tags themselves never match.
bool listHasWildcard(std::string_view list) {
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
    list.remove_prefix(tag);
  }
}

bool safeMethod(const Message& request) {
  return request.method() == beast::verb::get || request.method() == beast::verb::head;
}

}  // namespace

Precondition checkPreconditions(const Message& request) {
  const std::string_view ifMatch = trimHttpSpace(request[beast::field::if_match]);
  if (!ifMatch.empty() && !listHasWildcard(ifMatch)) return Precondition::Failed;
  const std::string_view ifNoneMatch = trimHttpSpace(request[beast::field::if_none_match]);
  if (!ifNoneMatch.empty() && listHasWildcard(ifNoneMatch)) {
    return safeMethod(request) ? Precondition::NotModified : Precondition::Failed;
  }
  return Precondition::Proceed;
}

bool rangeApplies(const Message& request) {
  return !safeMethod(request) || trimHttpSpace(request[beast::field::if_range]).empty();
}

}  // namespace vemra::http
