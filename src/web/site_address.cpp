/*
 * Builds the base of absolute links: a configured address is used as it is but for its trailing
 * slashes, and the Host header is read only without one. wellFormedHost takes a bracketed or a
 * plain host off the front and then accepts nothing but a port in what is left.
 */
#include "web/site_address.hpp"

#include <algorithm>

namespace vemra::web {
namespace {

bool nameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

bool ipv6Character(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
         c == '.';
}

bool validPort(std::string_view port) {
  return !port.empty() && port.size() <= 5 &&
         std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
}

bool wellFormedHost(std::string_view host) {
  std::string_view rest;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    // At least two characters must stand between the brackets: "[::]" has its "]" at index 3 and
    // passes, "[:]" does not.
    if (close == std::string_view::npos || close < 3 ||
        !std::ranges::all_of(host.substr(1, close - 1), ipv6Character)) {
      return false;
    }
    rest = host.substr(close + 1);
  } else {
    const std::size_t colon = host.find(':');
    const std::string_view name = host.substr(0, colon);
    if (name.empty() || name.size() > 253 || !std::ranges::all_of(name, nameCharacter)) {
      return false;
    }
    // The ":" stays in `rest`, so "name:" leaves a lone ":" and fails on its empty port.
    rest = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
  }
  return rest.empty() || (rest.front() == ':' && validPort(rest.substr(1)));
}

}  // namespace

std::string siteAddress(std::string_view publicUrl, const http::Request& r) {
  if (!publicUrl.empty()) {
    while (publicUrl.ends_with('/')) publicUrl.remove_suffix(1);
    return std::string(publicUrl);
  }
  const std::string_view host = r.header("Host");
  return "http://" + std::string(wellFormedHost(host) ? host : "localhost");
}

}  // namespace vemra::web
