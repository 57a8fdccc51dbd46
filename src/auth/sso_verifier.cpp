#include "auth/sso_verifier.hpp"

#include <utility>

#include "base/secrets.hpp"
#include "base/text.hpp"

namespace vemra::auth {

namespace {

constexpr std::string_view kBearer = "bearer ";

// Optional white space around cookie pairs: blanks and tabs only.
std::string_view trimBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool isTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool validCookieName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!isTokenChar(c)) return false;
  }
  return true;
}

// A cookie value with one pair of surrounding double quotes removed; false when a byte is not
// allowed in a cookie value (controls, non-ASCII, quote, semicolon, backslash), which makes the
// whole pair malformed. Blanks and commas are accepted as browsers send them.
bool cookieValue(std::string_view raw, std::string_view& value) {
  if (raw.size() > 1 && raw.front() == '"' && raw.back() == '"')
    raw = raw.substr(1, raw.size() - 2);
  for (unsigned char c : raw) {
    if (c < 0x20 || c >= 0x7f || c == '"' || c == ';' || c == '\\') return false;
  }
  value = raw;
  return true;
}

// The value of the first well-formed cookie called `name` among the request's Cookie fields
// ("a=b; c=d"), in the order they were sent.
bool findCookie(const http::Request& request, std::string_view name, std::string_view& value) {
  const auto [begin, end] = request.message.equal_range(http::beast::field::cookie);
  for (auto field = begin; field != end; ++field) {
    std::string_view line = field->value();
    while (!line.empty()) {
      const auto semicolon = line.find(';');
      const std::string_view part = trimBlanks(line.substr(0, semicolon));
      line = semicolon == std::string_view::npos ? std::string_view{} : line.substr(semicolon + 1);
      if (part.empty()) continue;
      const auto equals = part.find('=');
      const std::string_view key = trimBlanks(part.substr(0, equals));
      if (!validCookieName(key) || key != name) continue;
      const std::string_view raw =
          equals == std::string_view::npos ? std::string_view{} : part.substr(equals + 1);
      if (cookieValue(raw, value)) return true;
    }
  }
  return false;
}

}  // namespace

SSOTokenVerifier::SSOTokenVerifier(std::string header, std::string token, std::string cookie)
    : header(std::move(header)), token(std::move(token)), cookie(std::move(cookie)) {}

CredentialSource SSOTokenVerifier::authenticate(const http::Request& request) const {
  if (token.empty()) return CredentialSource::None;
  const Presented p = presented(request);
  if (p.credential.empty() || !accepted(p.credential)) return CredentialSource::None;
  return p.source;
}

SSOTokenVerifier::Presented SSOTokenVerifier::presented(const http::Request& request) const {
  if (!header.empty()) {
    const std::string_view fromHeader = trimBearer(request.header(header));
    if (!fromHeader.empty()) return {std::string(fromHeader), CredentialSource::Header};
  }
  std::string_view fromCookie;
  if (!cookie.empty() && findCookie(request, cookie, fromCookie)) {
    return {std::string(trimBearer(fromCookie)), CredentialSource::Cookie};
  }
  return {};
}

bool SSOTokenVerifier::accepted(std::string_view presented) const {
  return constantTimeEqual(presented, token);
}

std::string_view trimBearer(std::string_view value) {
  value = text::trim(value);
  if (value.size() < kBearer.size()) return value;
  for (std::size_t i = 0; i < kBearer.size(); ++i) {
    char c = value[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kBearer[i]) return value;
  }
  return text::trim(value.substr(kBearer.size()));
}

}  // namespace vemra::auth
