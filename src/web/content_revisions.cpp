// The history endpoints below an article: one page of its revisions, newest first, and one
// revision in full. Read-only, for whoever can read the article; a store without the history
// capability has no revisions to show.

#include <cstdint>
#include <string_view>

#include "platform/query_string.hpp"
#include "service/content_json.hpp"
#include "service/content_store.hpp"
#include "web/handler.hpp"
#include "web/json_reply.hpp"
#include "web/list_reply.hpp"

namespace vemra {
namespace {

void writeSummary(json::Writer& j, const RevisionSummary& s) {
  j.beginObject();
  j.key("revision");
  j.unsignedInteger(s.Number);
  j.key("operation");
  j.string(s.Operation);
  j.key("createdAt");
  j.time(s.CreatedAt);
  j.key("title");
  j.string(s.Title);
  j.key("status");
  j.string(s.Status);
  j.endObject();
}

void writeDetail(json::Writer& j, const RevisionDetail& d) {
  j.beginObject();
  j.key("revision");
  j.unsignedInteger(d.Number);
  j.key("createdAt");
  j.time(d.CreatedAt);
  j.key("content");
  writeHandedOut(j, d.Article);
  j.endObject();
}

// A missing article or revision is 404 with the store's text; an invalid slug reads as a missing
// article, as on the article's own path.
void historyError(http::Response& w, const Error& error) {
  if (error.kind == ErrorKind::StorageFailure || error.kind == ErrorKind::Unavailable) {
    return jsonError(w, 503, "store unavailable");
  }
  jsonError(w, 404, error.kind == ErrorKind::NotFound ? error.message : "content not found");
}

}  // namespace

void Handler::contentRevisions(const http::Request& r, http::Response& w,
                               const RevisionPath& path) const {
  if (r.method() != "GET") return methodNotAllowed(w);
  if (path.number) {
    // A number that names no revision is 0, which the store refuses once it knows the article.
    const auto revision = content->revision(path.slug, revisionNumber(*path.number));
    if (!revision) return historyError(w, revision.error());
    return jsonWrite(w, 200, [&](json::Writer& j) { writeDetail(j, *revision); });
  }
  const QueryValues query(r.query);
  // The page asked for is echoed as asked; the store clamps what it returns.
  const std::int64_t limit = scanInteger(query.first("limit")).value_or(20);
  const std::int64_t offset = scanInteger(query.first("offset")).value_or(0);
  const auto page = content->revisions(path.slug, limit, offset);
  if (!page) return historyError(w, page.error());
  writeList(w, limit, offset, [&](json::Writer& j) {
    j.beginArray();
    for (const RevisionSummary& summary : *page) writeSummary(j, summary);
    j.endArray();
  });
}

}  // namespace vemra
