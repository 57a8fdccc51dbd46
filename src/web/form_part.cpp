/*
 * Finds the first part of a multipart body by searching for its delimiters, without copying the
 * content. formBoundary takes the boundary from the request's content type, and firstFormPart uses
 * it to cut out the part's header and bytes. Both return views into their arguments, so the caller
 * must keep that text alive while using the results.
 */
#include "web/form_part.hpp"

#include <boost/beast/core/string.hpp>
#include <string>

namespace vemra::web {
namespace {

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The value of header field `name` in a part's header lines; empty when absent.
std::string_view fieldOf(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto end = header.find("\r\n");
    const std::string_view line = header.substr(0, end);
    // A last line without a line break is taken whole, and the emptied header then ends the loop.
    // The first field with the name wins, whatever its letter case.
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos &&
        boost::beast::iequals(trimmed(line.substr(0, colon)), name)) {
      return trimmed(line.substr(colon + 1));
    }
  }
  return {};
}

}  // namespace

std::optional<std::string_view> formBoundary(std::string_view contentType) {
  const auto semicolon = contentType.find(';');
  if (!boost::beast::iequals(trimmed(contentType.substr(0, semicolon)), "multipart/form-data") ||
      semicolon == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view params = contentType.substr(semicolon + 1);
  while (!params.empty()) {
    const auto next = params.find(';');
    const std::string_view param = trimmed(params.substr(0, next));
    params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
    const auto equals = param.find('=');
    if (equals == std::string_view::npos ||
        !boost::beast::iequals(trimmed(param.substr(0, equals)), "boundary")) {
      continue;
    }
    std::string_view value = trimmed(param.substr(equals + 1));
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // RFC 2046: 1 to 70 characters.
    if (value.empty() || value.size() > 70) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<FormPart> firstFormPart(std::string_view body, std::string_view boundary) {
  // The line break belongs to the delimiter, so with boundary "b" a line "--bc" does not match.
  // After a preamble the delimiter must start a line, hence the second search with a break in
  // front.
  const std::string opening = "--" + std::string(boundary) + "\r\n";
  const auto start = body.starts_with(opening) ? 0 : body.find("\r\n" + opening);
  if (start == std::string_view::npos) return std::nullopt;
  body.remove_prefix(start + (start == 0 ? opening.size() : opening.size() + 2));
  const auto headerEnd = body.find("\r\n\r\n");
  if (headerEnd == std::string_view::npos) return std::nullopt;
  const std::string_view header = body.substr(0, headerEnd);
  body.remove_prefix(headerEnd + 4);
  // The line break before the next delimiter is part of the framing, not of the content: with
  // boundary "b", "ab\r\n--b--" yields "ab". The search stops at the boundary itself, so it
  // matches a following part as well as the final delimiter.
  const auto close = body.find("\r\n--" + std::string(boundary));
  if (close == std::string_view::npos) return std::nullopt;
  return FormPart{fieldOf(header, "Content-Type"), body.substr(0, close)};
}

}  // namespace vemra::web
