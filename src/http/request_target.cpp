/*
 * Reduces each accepted target form to a path and query, cutting off scheme and authority first so
 * that absolute targets then follow the same steps as origin ones. The query is split off before
 * the path is decoded, so an escaped "%3F" remains in the path.
 */
#include "http/request_target.hpp"

#include "http/url_text.hpp"

namespace vemra::http {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSchemeChar(char c) {
  return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The length of a leading "scheme://" (RFC 3986: a letter, then letters, digits, "+", "-", "."),
// or 0 when the target does not start with one.
std::size_t schemePrefix(std::string_view target) {
  if (target.empty() || !isAlpha(target[0])) return 0;
  std::size_t i = 1;
  while (i < target.size() && isSchemeChar(target[i])) ++i;
  return target.substr(i).starts_with("://") ? i + 3 : 0;
}

Status percentDecode(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    const int high = i + 1 < in.size() ? hexValue(in[i + 1]) : -1;
    const int low = i + 2 < in.size() ? hexValue(in[i + 2]) : -1;
    if (high < 0 || low < 0) {
      return fail("invalid URL escape \"" + std::string(in.substr(i, 3)) + "\"");
    }
    // Decoded output is not scanned again, so "%2541" becomes "%41" and not "A".
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return {};
}

}  // namespace

Status parseRequestTarget(std::string_view target, std::string& path, std::string& query) {
  if (target == "*") {
    path.assign("*");
    query.clear();
    return {};
  }
  if (!target.starts_with('/')) {
    const std::size_t authority = schemePrefix(target);
    if (authority == 0) return fail("invalid request target");
    const std::size_t end = target.find_first_of("/?", authority);
    target = end == std::string_view::npos ? std::string_view() : target.substr(end);
  }
  const std::size_t mark = target.find('?');
  if (mark == std::string_view::npos) {
    query.clear();
  } else {
    query.assign(target.substr(mark + 1));
    target = target.substr(0, mark);
  }
  if (target.empty()) {
    path.assign("/");
    return {};
  }
  return percentDecode(target, path);
}

}  // namespace vemra::http
