#include "web/page_endpoints.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>

#include "content/content_query.hpp"
#include "content/visibility.hpp"
#include "http/static_files.hpp"
#include "web/json_reply.hpp"
#include "web/site_address.hpp"

namespace vemra::web {

void health(Exchange& x) {
  jsonWrite(x.response, 200, [](json::Writer& j) {
    j.beginObject();
    j.key("status");
    j.string("ok");
    j.endObject();
  });
}

void singlePageApp(Exchange& x, const http::AssetTree* assets, const PageDocument* page,
                   const store::ContentStore& store, std::string_view publicUrl, const Time& now) {
  namespace beast = boost::beast::http;
  const http::Request& r = x.request;
  http::Response& w = x.response;
  if (!assets) return notFound(w);
  std::string_view name = r.path;
  if (name.starts_with('/')) name.remove_prefix(1);
  if (!name.empty() && assets->open(name) != http::AssetTree::Entry::None) {
    return http::serveStaticFile(*assets, r, w);
  }
  if (!page) return notFound(w);
  w.set(beast::field::content_type, "text/html; charset=utf-8");
  w.set(beast::field::cache_control, "no-cache");
  w.result(beast::status::ok);
  constexpr std::string_view kArticlePage = "/content/";
  if (r.path.starts_with(kArticlePage)) {
    const std::string_view slug = std::string_view(r.path).substr(kArticlePage.size());
    if (content::validSlug(slug)) {
      const auto article = content::findArticle(*store.snapshot(), slug);
      if (article && content::publiclyVisible(*article, now)) {
        w.body() = page->forArticle(*article, siteAddress(publicUrl, r));
        return;
      }
    }
  }
  w.body().assign(page->site());
}

}  // namespace vemra::web
