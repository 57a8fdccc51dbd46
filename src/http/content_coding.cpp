/*
 * Picks the coding of a reply from the request's Accept-Encoding. The header is cut at its commas
 * into members, each quality becomes an integer from 0 to 1000, and chooseCoding compares the
 * qualities of the offered codings. The remaining functions turn the outcome into header text.
 */
#include "http/content_coding.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/field.hpp>
#include <optional>

#include "http/http_space.hpp"

namespace vemra::http {
namespace {

// A quality value "0", "1", "0.5", "1.000", ... in thousandths; nothing when malformed.
std::optional<int> parseQuality(std::string_view q) {
  if (q.empty() || (q[0] != '0' && q[0] != '1')) return std::nullopt;
  int value = (q[0] - '0') * 1000;
  if (q.size() == 1) return value;
  // Five characters are a digit, the point and at most three decimals, which is as fine as
  // thousandths go.
  if (q[1] != '.' || q.size() > 5) return std::nullopt;
  // The weight of the next decimal: "0.25" adds 2 * 100 and 5 * 10, giving 250.
  int scale = 100;
  for (const char c : q.substr(2)) {
    if (c < '0' || c > '9') return std::nullopt;
    value += (c - '0') * scale;
    scale /= 10;
  }
  // A leading 1 allows only zeros after it: "1.5" adds up to 1500 and is rejected.
  return value > 1000 ? std::nullopt : std::optional<int>(value);
}

// An unset quality means the coding was not listed, which differs from 0: a listed 0 refuses the
// coding even when "*" would allow it.
struct Qualities {
  std::optional<int> gzip, brotli, any;
};

// Reads every member "coding" or "coding;q=value"; a member whose quality is malformed is
// skipped.
Qualities readAcceptEncoding(std::string_view header) {
  Qualities found;
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    std::string_view member = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);

    const std::size_t semicolon = member.find(';');
    const std::string_view name = trimHttpSpace(member.substr(0, semicolon));
    // A member without a parameter has full quality.
    std::optional<int> quality = 1000;
    if (semicolon != std::string_view::npos) {
      const std::string_view parameter = trimHttpSpace(member.substr(semicolon + 1));
      const bool isQ = parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') &&
                       parameter[1] == '=';
      quality = isQ ? parseQuality(trimHttpSpace(parameter.substr(2))) : std::nullopt;
    }
    if (!quality) continue;
    if (boost::beast::iequals(name, "gzip") || boost::beast::iequals(name, "x-gzip")) {
      // When a coding is listed twice, the later readable member replaces the earlier one.
      found.gzip = quality;
    } else if (boost::beast::iequals(name, "br")) {
      found.brotli = quality;
    } else if (name == "*") {
      found.any = quality;
    }
  }
  return found;
}

}  // namespace

ContentCoding chooseCoding(std::string_view acceptEncoding, bool gzipOffered, bool brotliOffered) {
  if (!gzipOffered && !brotliOffered) return ContentCoding::Identity;
  const Qualities q = readAcceptEncoding(acceptEncoding);
  // For "gzip;q=0, *;q=0.5" with both offered, gzip keeps its own 0 and brotli takes 500 from "*",
  // so Brotli is sent.
  const int gzip = gzipOffered ? q.gzip.value_or(q.any.value_or(0)) : 0;
  const int brotli = brotliOffered ? q.brotli.value_or(q.any.value_or(0)) : 0;
  if (brotli > 0 && brotli >= gzip) return ContentCoding::Brotli;
  if (gzip > 0) return ContentCoding::Gzip;
  return ContentCoding::Identity;
}

std::string_view codingName(ContentCoding coding) {
  switch (coding) {
    case ContentCoding::Gzip:
      return "gzip";
    case ContentCoding::Brotli:
      return "br";
    case ContentCoding::Identity:
      break;
  }
  return {};
}

void varyOnCoding(Response& response) {
  const std::string_view earlier = response[beast::field::vary];
  // The new value is built as a string of its own before set() replaces the field that `earlier`
  // views.
  response.set(beast::field::vary, earlier.empty() ? std::string("Accept-Encoding")
                                                   : std::string(earlier) + ", Accept-Encoding");
}

}  // namespace vemra::http
