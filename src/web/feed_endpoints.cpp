#include "web/feed_endpoints.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <cstdint>

#include "content/content_query.hpp"
#include "content/content_tag.hpp"
#include "http/http_date.hpp"
#include "http/preconditions.hpp"
#include "web/error_replies.hpp"
#include "web/feed_documents.hpp"
#include "web/json_reply.hpp"
#include "web/site_address.hpp"

namespace vemra::web {
namespace {

namespace beast = boost::beast::http;

// Every published article of the state that anonymous readers see at `now`, in store order.
std::vector<content::Content> allPublished(const content::ContentState& state, const Time& now) {
  return listArticles(
      state,
      content::PageQuery{.limit = state.items().size(),
                         .offset = 0,
                         .category = {},
                         .status = "published",
                         .badges = {},
                         .viewer = content::Viewer{
                             .name = {}, .editor = false, .draftsPublic = false, .now = now}});
}

// When the entries last changed for a reader: an update, or a scheduled publication whose time
// has come, which changes the document without any write.
Time lastChange(const std::vector<content::Content>& entries) {
  Time latest = latestUpdate(entries);
  for (const content::Content& entry : entries) {
    if (entry.publishedAt && *entry.publishedAt > latest) latest = *entry.publishedAt;
  }
  return latest;
}

// Whether If-Modified-Since (looked at only without If-None-Match, as HTTP orders them) names
// a time at or after `lastModified`.
bool unmodifiedSince(const http::Request& r, std::int64_t lastModified) {
  if (!r.header("If-None-Match").empty()) return false;
  const auto since = http::parseHttpDate(r.header("If-Modified-Since"));
  return since && lastModified <= *since;
}

// 200 with `document`, or 304 when the request's validators match it.
void sendValidated(const http::Request& r, http::Response& w, std::string_view contentType,
                   std::string document, const Time& lastModified) {
  const std::string etag = content::entityTagOf(document);
  char date[http::kHttpDateLength + 1];
  http::formatHttpDate(lastModified.unixSeconds(), date);
  w.set(beast::field::etag, etag);
  w.set(beast::field::last_modified, date);
  const auto precondition = http::checkPreconditions(r.message, etag);
  if (precondition == http::Precondition::Failed) {
    w.result(beast::status::precondition_failed);
    return;
  }
  if (precondition == http::Precondition::NotModified ||
      unmodifiedSince(r, lastModified.unixSeconds())) {
    w.result(beast::status::not_modified);
    return;
  }
  w.set(beast::field::content_type, contentType);
  w.result(beast::status::ok);
  w.body() = std::move(document);
}

bool readOnly(const http::Request& r) { return r.method() == "GET" || r.method() == "HEAD"; }

}  // namespace

void atomFeedEndpoint(Exchange& x, const store::ContentStore& store, const PageDocument* page,
                      std::string_view publicUrl, const Time& now) {
  const http::Request& r = x.request;
  http::Response& w = x.response;
  if (!readOnly(r)) return methodNotAllowed(w);
  const std::vector<content::Content> entries =
      newestPublished(allPublished(*store.snapshot(), now), kFeedEntries);
  const std::string_view title = page ? page->siteTitle() : std::string_view();
  sendValidated(r, w, "application/atom+xml; charset=utf-8",
                atomFeed(entries, siteAddress(publicUrl, r), title), lastChange(entries));
}

void sitemapEndpoint(Exchange& x, const store::ContentStore& store, std::string_view publicUrl,
                     const Time& now) {
  const http::Request& r = x.request;
  http::Response& w = x.response;
  if (!readOnly(r)) return methodNotAllowed(w);
  const std::vector<content::Content> published = allPublished(*store.snapshot(), now);
  sendValidated(r, w, "application/xml; charset=utf-8",
                sitemapXml(published, siteAddress(publicUrl, r)), lastChange(published));
}

void robotsEndpoint(Exchange& x, std::string_view publicUrl) {
  const http::Request& r = x.request;
  http::Response& w = x.response;
  if (!readOnly(r)) return methodNotAllowed(w);
  w.set(beast::field::content_type, "text/plain; charset=utf-8");
  w.result(beast::status::ok);
  w.body() = robotsText(siteAddress(publicUrl, r));
}

}  // namespace vemra::web
