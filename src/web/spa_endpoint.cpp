// The catch-all endpoint: a path that names a file or folder of the built web application is
// served from the asset tree; every other path gets the application's index.html, so that its
// client-side routes load when opened directly. An article's page gets that article's preview
// tags in the document's head.

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>

#include "platform/static_files.hpp"
#include "service/content_query.hpp"
#include "web/handler.hpp"
#include "web/json_reply.hpp"
#include "web/site_address.hpp"

namespace vemra {

void Handler::singlePageApp(const http::Request& r, http::Response& w) const {
  namespace beast = boost::beast::http;
  if (!assets) return notFound(w);
  std::string_view name = r.path;
  if (name.starts_with('/')) name.remove_prefix(1);
  if (!name.empty() && assets->open(name) != AssetTree::Entry::None) {
    return http::serveStaticFile(*assets, r, w);
  }
  if (!page) return notFound(w);
  w.set(beast::field::content_type, "text/html; charset=utf-8");
  w.set(beast::field::cache_control, "no-cache");
  w.result(beast::status::ok);
  constexpr std::string_view kArticlePage = "/content/";
  if (r.path.starts_with(kArticlePage)) {
    const std::string_view slug = std::string_view(r.path).substr(kArticlePage.size());
    if (validSlug(slug)) {
      if (const auto article = findArticle(*content->snapshot(), slug)) {
        w.body() = page->forArticle(*article, siteAddress(publicUrl, r));
        return;
      }
    }
  }
  w.body().assign(page->site());
}

}  // namespace vemra
