/*
 * Turns listen text into an endpoint and back. The text is split and its port checked before any
 * lookup, so malformed input fails without waiting on the resolver. The host is then tried as
 * empty, as a literal address and last as a name, and each failure passes through one lambda that
 * adds the common prefix.
 */
#include "http/listen_address.hpp"

#include <charconv>
#include <string_view>

namespace vemra::http {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// Opening the socket is the whole test: nothing is bound, and the probe closes when it goes out of
// scope.
bool ipv6Available(asio::io_context& context) {
  tcp::socket probe(context);
  error_code ec;
  probe.open(tcp::v6(), ec);
  return !ec;
}

}  // namespace

Result<tcp::endpoint> resolveListenAddress(const std::string& address, asio::io_context& context) {
  auto failure = [&](std::string_view reason) {
    return fail("listen tcp " + address + ": " + std::string(reason));
  };
  const std::string_view text = address;
  // The last colon splits, so "[::1]:8080" gives "[::1]" and "8080"; an unbracketed "::1:8080"
  // leaves the host "::1", refused below.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    return failure("address " + address + ": missing port in address");
  }
  std::string_view host = text.substr(0, colon);
  const std::string_view portText = text.substr(colon + 1);
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);
  } else if (host.find_first_of(":[]") != std::string_view::npos) {
    return failure("address " + address + ": malformed host");
  }
  unsigned port = 0;
  if (!portText.empty()) {
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // "80x" parses as 80 but stops short of the end, and 70000 fits an unsigned but not a port;
    // both are refused.
    if (ec != std::errc() || end != portText.data() + portText.size() || port > 65535) {
      return failure("address " + address + ": invalid port");
    }
  }
  const auto portNumber = static_cast<std::uint16_t>(port);

  if (host.empty()) {
    return tcp::endpoint(ipv6Available(context) ? tcp::v6() : tcp::v4(), portNumber);
  }
  error_code ec;
  const std::string hostText(host);
  if (const auto literal = asio::ip::make_address(hostText, ec); !ec) {
    return tcp::endpoint(literal, portNumber);
  }
  tcp::resolver resolver(context);
  const auto results = resolver.resolve(hostText, "", ec);
  if (ec || results.empty()) {
    std::string reason = ec ? ec.message() : "no such host";
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
    return failure("lookup " + hostText + ": " + reason);
  }
  tcp::endpoint chosen = results.begin()->endpoint();
  for (const auto& entry : results) {
    if (entry.endpoint().address().is_v4()) {
      chosen = entry.endpoint();
      break;
    }
  }
  // The lookup was given no service name, so the port is filled in here.
  chosen.port(portNumber);
  return chosen;
}

std::string endpointText(const tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  std::string text = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return text + ":" + std::to_string(endpoint.port());
}

}  // namespace vemra::http
