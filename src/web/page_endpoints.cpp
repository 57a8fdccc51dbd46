/*
 * Answers the health probe and, for other pages, picks between a static asset, an article's page
 * and the plain application document. singlePageApp tries them in that order, and visibleArticle
 * decides whether an article may appear. When the article cannot be shown or its JSON is not
 * available, control falls through to the last lines, which send the application document with
 * 404.
 */
#include "web/page_endpoints.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>

#include "content/content_query.hpp"
#include "content/visibility.hpp"
#include "http/static_files.hpp"
#include "web/content_reads.hpp"
#include "web/json_reply.hpp"
#include "web/page_routes.hpp"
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

std::optional<content::Content> visibleArticle(const content::ContentState& state,
                                               std::string_view slug,
                                               const content::Viewer& viewer) {
  if (!content::validSlug(slug)) return std::nullopt;
  auto article = content::findArticle(state, slug);
  // An absent article and a hidden one give the same result, so the reply does not tell them
  // apart.
  if (!article || !content::maySee(*article, viewer)) return std::nullopt;
  return std::move(*article);
}

void singlePageApp(Exchange& x, const http::AssetTree* assets, const PageDocument* page,
                   const store::ContentStore& store, const ContentCache& answers,
                   std::string_view publicUrl, const content::Viewer& viewer, MediaSizes& sizes) {
  namespace beast = boost::beast::http;
  const http::Request& r = x.request;
  http::Response& w = x.response;
  if (!assets) return notFound(w);
  std::string_view name = r.path;
  if (name.starts_with('/')) name.remove_prefix(1);
  // For "/" the name is empty and this test is skipped, so the root gets the application document.
  if (!name.empty() && assets->open(name) != http::AssetTree::Entry::None) {
    return http::serveStaticFile(*assets, r, w);
  }
  if (!page) return notFound(w);
  w.set(beast::field::content_type, "text/html; charset=utf-8");
  w.set(beast::field::cache_control, "no-cache");
  // The application shows its not-found page for what the server answers with 404.
  const std::string_view slug = articlePageSlug(r.path);
  if (!slug.empty()) {
    // One snapshot serves the visibility check, the JSON and the body, so all three describe the
    // same state.
    const auto state = store.snapshot();
    if (const auto article = visibleArticle(*state, slug, viewer)) {
      const auto json = answers.renderedArticle(*state, slug, viewer);
      if (json && *json) {
        markPrivateTo(w, viewer);
        w.result(beast::status::ok);
        const std::string base = siteAddress(publicUrl, r);
        const auto body = answers.bodyHtml(*state, *article);
        w.body() = page->forArticle(*article, base, body->identity(), (*json)->identity(),
                                    (*json)->tag(), leadImage(body->identity(), base, sizes));
        return;
      }
    }
  }
  // A non-empty slug here means the article could not be shown, hence 404 even if the path has the
  // form of an application page.
  w.result(slug.empty() && isApplicationPage(r.path) ? beast::status::ok
                                                     : beast::status::not_found);
  w.body().assign(page->site());
}

}  // namespace vemra::web
