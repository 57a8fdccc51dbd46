/*
 * Judges a request by its header fields. The constructor brings the configured origins and the
 * public address's origin into one comparable form, and refusal puts a sent Origin through the
 * same form, so that plain string equality decides.
 */
#include "web/cross_site.hpp"

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/field.hpp>

#include "base/text.hpp"

namespace vemra::web {
namespace {

namespace beast = boost::beast;

struct DefaultPort {
  std::string_view scheme;
  std::string_view port;
};
constexpr DefaultPort kDefaultPorts[] = {{"http://", ":80"}, {"https://", ":443"}};

// An origin as browsers send it: scheme and host in lower case, the scheme's default port left
// out, so that a configured "https://Example.org:443" matches the "https://example.org" sent.
std::string comparable(std::string_view origin) {
  std::string normal(origin);
  std::ranges::transform(normal, normal.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  for (const auto& [scheme, port] : kDefaultPorts) {
    if (normal.starts_with(scheme) && normal.ends_with(port)) {
      normal.resize(normal.size() - port.size());
    }
  }
  return normal;
}

// The origin of an absolute address: its scheme and authority; empty when it has no scheme.
std::string_view originOf(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return {};
  return address.substr(0, address.find_first_of("/?#", scheme + 3));
}

bool isJson(std::string_view contentType) {
  const std::string_view media = text::trim(contentType.substr(0, contentType.find(';')));
  return beast::iequals(media, "application/json");
}

}  // namespace

bool mayChangeState(std::string_view method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

CrossSiteGuard::CrossSiteGuard(std::string_view allowedOrigins, std::string_view publicUrl) {
  for (const std::string_view entry : text::listEntries(allowedOrigins)) {
    if (!entry.empty()) trusted_.push_back(comparable(entry));
  }
  if (const std::string_view site = originOf(publicUrl); !site.empty()) {
    trusted_.push_back(comparable(site));
  }
}

bool CrossSiteGuard::trustedOrigin(std::string_view origin, const http::Request& r) const {
  const std::string sent = comparable(origin);
  if (std::ranges::find(trusted_, sent) != trusted_.end()) return true;
  const std::string_view host = r.header("Host");
  return !host.empty() && (sent == comparable("http://" + std::string(host)) ||
                           sent == comparable("https://" + std::string(host)));
}

std::optional<WriteRefusal> CrossSiteGuard::refusal(const http::Request& r) const {
  // Looked up as a field to tell an absent Origin, which passes this test, from one sent empty or
  // as "null", which must match like any other.
  const auto origin = r.message.find(beast::http::field::origin);
  const bool crossSite = beast::iequals(text::trim(r.header("Sec-Fetch-Site")), "cross-site") ||
                         (origin != r.message.end() && !trustedOrigin(origin->value(), r));
  if (crossSite) return WriteRefusal{403, "cross-site request"};
  if (!isJson(r.header("Content-Type"))) return WriteRefusal{415, "unsupported media type"};
  return std::nullopt;
}

}  // namespace vemra::web
