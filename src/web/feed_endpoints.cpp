#include "web/feed_endpoints.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <cstdint>
#include <string_view>
#include <vector>

#include "content/content_query.hpp"
#include "http/content_coding.hpp"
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

// 200 with the document, or 304 when the request's validators match it.
void sendValidated(const http::Request& r, http::Response& w, std::string_view contentType,
                   const DatedDocuments::Document& document) {
  const http::CodedBody& body = *document.body;
  char date[http::kHttpDateLength + 1];
  http::formatHttpDate(document.lastModified.unixSeconds(), date);
  w.set(beast::field::etag, body.tag());
  w.set(beast::field::last_modified, date);
  if (body.compressible()) http::varyOnCoding(w);
  const auto precondition = http::checkPreconditions(r.message, body.tag());
  if (precondition == http::Precondition::Failed) {
    w.result(beast::status::precondition_failed);
    return;
  }
  if (precondition == http::Precondition::NotModified ||
      (document.datable && unmodifiedSince(r, document.lastModified.unixSeconds()))) {
    w.result(beast::status::not_modified);
    return;
  }
  w.set(beast::field::content_type, contentType);
  w.result(beast::status::ok);
  writeCodedBody(r, w, body);
}

bool readOnly(const http::Request& r) { return r.method() == "GET" || r.method() == "HEAD"; }

// A cache key of the document `kind` for the site's address and the site's title.
std::string documentKey(char kind, std::string_view base, std::string_view title = {}) {
  std::string key(1, kind);
  key += std::to_string(base.size());
  key += ',';
  key += base;
  key += title;
  return key;
}

}  // namespace

void atomFeedEndpoint(Exchange& x, const ContentCache& answers, const PageDocument* page,
                      std::string_view publicUrl, const Time& now) {
  const http::Request& r = x.request;
  http::Response& w = x.response;
  if (!readOnly(r)) return methodNotAllowed(w);
  const std::string base = siteAddress(publicUrl, r);
  const std::string_view title = page ? page->siteTitle() : std::string_view();
  const auto document =
      answers.document(documentKey('f', base, title), now, [&](const auto& state) {
        const std::vector<content::Content> entries =
            newestPublished(allPublished(state, now), kFeedEntries);
        // The entries' bodies as rendered once per state, beside the other answers.
        std::vector<ContentCache::Text> rendered;
        std::vector<std::string_view> bodies;
        for (const content::Content& c : entries) {
          bodies.push_back(rendered.emplace_back(answers.bodyHtml(state, c))->identity());
        }
        return DatedDocuments::Made{atomFeed(entries, bodies, base, title), lastChange(entries)};
      });
  sendValidated(r, w, "application/atom+xml; charset=utf-8", document);
}

void sitemapEndpoint(Exchange& x, const ContentCache& answers, std::string_view publicUrl,
                     const Time& now) {
  const http::Request& r = x.request;
  http::Response& w = x.response;
  if (!readOnly(r)) return methodNotAllowed(w);
  const std::string base = siteAddress(publicUrl, r);
  const auto document = answers.document(documentKey('s', base), now, [&](const auto& state) {
    const std::vector<content::Content> published = allPublished(state, now);
    return DatedDocuments::Made{sitemapXml(published, base), lastChange(published)};
  });
  sendValidated(r, w, "application/xml; charset=utf-8", document);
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
