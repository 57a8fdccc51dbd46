// The catch-all endpoint: a path that names a file or folder of the built web application is
// served from the asset tree; every other path gets the application's index.html, so that its
// client-side routes load when opened directly.

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>

#include "platform/static_files.hpp"
#include "web/handler.hpp"
#include "web/json_reply.hpp"

namespace vemra {

void Handler::singlePageApp(const http::Request& r, http::Response& w) const {
  namespace beast = boost::beast::http;
  if (!assets) return notFound(w);
  std::string_view name = r.path;
  if (name.starts_with('/')) name.remove_prefix(1);
  if (!name.empty() && assets->open(name) != AssetTree::Entry::None) {
    return http::serveStaticFile(*assets, r, w);
  }
  const auto index = assets->readFile("index.html");
  if (!index) return notFound(w);
  w.set(beast::field::content_type, "text/html; charset=utf-8");
  w.set(beast::field::cache_control, "no-cache");
  w.result(beast::status::ok);
  w.body().assign(index->data(), index->size());
}

}  // namespace vemra
