#include "web/root_handler.hpp"

#include "web/route_table.hpp"

namespace vemra {

RootHandler::RootHandler(const Handler& handler, std::string origin, std::string_view ssoHeader)
    : handler_(handler),
      cors_(cors([this](const http::Request& r, http::Response& w) { router_.serve(r, w); },
                 std::move(origin), ssoHeader)) {
  for (const RouteEntry& route : kRouteTable) {
    router_.add(route.pattern,
                [&handler, endpoint = route.endpoint](const http::Request& r, http::Response& w) {
                  (handler.*endpoint)(r, w);
                });
  }
}

bool RootHandler::readsBody(const http::Request& r) const { return handler_.readsBody(r); }

void RootHandler::serve(const http::Request& r, http::Response& w) const { cors_.serve(r, w); }

}  // namespace vemra
