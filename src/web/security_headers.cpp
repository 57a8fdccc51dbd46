#include "web/security_headers.hpp"

#include <algorithm>
#include <regex>

#include "base/sha256.hpp"

namespace vemra::web {
namespace {

// Images may come from any secure site, since articles show them; everything else only from here.
constexpr std::string_view kPolicyHead = "default-src 'self'; script-src 'self'";
constexpr std::string_view kPolicyTail =
    "; style-src 'self'; img-src 'self' https: data:; object-src 'none'; base-uri 'self'; "
    "form-action 'self'; frame-ancestors 'self'";

// Whether the attributes of a script's start tag (lower-cased) make it inline code that runs.
bool runsInline(const std::string& attributes) {
  static const std::regex src(R"((^|\s)src\s*=)");
  static const std::regex type(R"((^|\s)type\s*=\s*["']?([^"'\s>]*))");
  if (std::regex_search(attributes, src)) return false;
  std::smatch kind;
  if (!std::regex_search(attributes, kind, type)) return true;
  const std::string value = kind[2].str();
  return value.empty() || value == "module" || value == "text/javascript";
}

}  // namespace

std::string contentSecurityPolicy(std::string_view document) {
  std::string policy(kPolicyHead);
  // ASCII lower-casing keeps every byte where it was.
  std::string lower(document);
  std::ranges::transform(lower, lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  for (std::size_t at = lower.find("<script"); at != std::string::npos;
       at = lower.find("<script", at)) {
    const std::size_t open = lower.find('>', at);
    if (open == std::string::npos) break;
    const std::size_t close = lower.find("</script", open);
    if (close == std::string::npos) break;
    if (runsInline(lower.substr(at + 7, open - at - 7))) {
      if (const auto hash = sha256Base64(document.substr(open + 1, close - open - 1))) {
        policy += " 'sha256-";
        policy += *hash;
        policy += '\'';
      }
    }
    at = close;
  }
  policy += kPolicyTail;
  return policy;
}

void setSecurityHeaders(http::Response& w, std::string_view policy) {
  w.set("Content-Security-Policy", policy);
  w.set("X-Content-Type-Options", "nosniff");
  w.set("Referrer-Policy", "strict-origin-when-cross-origin");
}

}  // namespace vemra::web
