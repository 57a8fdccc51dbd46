#pragma once
// The HTTP server's listen address, "host:port": an empty host means every local address (IPv6
// with IPv4 mapped, or IPv4 alone where IPv6 is unavailable), an IPv6 literal is written in
// brackets ("[::1]:8080"), a host name is looked up and its first IPv4 address preferred, and port
// 0 (or an empty port) lets the system choose. Errors read "listen tcp <address>: <reason>".

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string>

#include "base/error.hpp"

namespace vemra::http {

Result<boost::asio::ip::tcp::endpoint> resolveListenAddress(const std::string& address,
                                                            boost::asio::io_context& context);

// "127.0.0.1:8080", "[::1]:8080": an endpoint as log lines show it.
std::string endpointText(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace vemra::http
