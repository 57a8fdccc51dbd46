#include "web/content_revisions.hpp"

#include <cstdint>
#include <string_view>

#include "content/content_json.hpp"
#include "http/query_string.hpp"
#include "web/error_replies.hpp"
#include "web/json_reply.hpp"
#include "web/list_reply.hpp"

namespace vemra::web {
namespace {

// Who made the revision, left out when nobody is known (older history, writes without identity).
void writeActor(json::Writer& j, std::string_view actor) {
  if (actor.empty()) return;
  j.key("actor");
  j.string(actor);
}

void writeSummary(json::Writer& j, const store::RevisionSummary& s) {
  j.beginObject();
  j.key("revision");
  j.unsignedInteger(s.number);
  j.key("operation");
  j.string(s.operation);
  j.key("createdAt");
  j.time(s.createdAt);
  j.key("title");
  j.string(s.title);
  j.key("status");
  j.string(s.status);
  writeActor(j, s.actor);
  j.endObject();
}

void writeDetail(json::Writer& j, const store::RevisionDetail& d) {
  j.beginObject();
  j.key("revision");
  j.unsignedInteger(d.number);
  j.key("createdAt");
  j.time(d.createdAt);
  writeActor(j, d.actor);
  j.key("content");
  content::writeHandedOut(j, d.article);
  j.endObject();
}

}  // namespace

void readRevisions(Exchange& x, const store::ContentStore& store) {
  http::Response& w = x.response;
  if (x.method() != "GET") return methodNotAllowed(w);
  const RevisionPath& path = *x.revision();
  if (path.number) {
    // A number that names no revision is 0, which the store refuses once it knows the article.
    const auto revision = store.revision(path.slug, revisionNumber(*path.number));
    if (!revision) return refuseOperation(w, Operation::History, revision.error());
    return jsonWrite(w, 200, [&](json::Writer& j) { writeDetail(j, *revision); });
  }
  const http::QueryValues query(x.request.query);
  // The page asked for is echoed as asked; the store clamps what it returns.
  const std::int64_t limit = http::scanInteger(query.first("limit")).value_or(20);
  const std::int64_t offset = http::scanInteger(query.first("offset")).value_or(0);
  const auto page = store.revisions(path.slug, limit, offset);
  if (!page) return refuseOperation(w, Operation::History, page.error());
  writeList(w, limit, offset, [&](json::Writer& j) {
    j.beginArray();
    for (const store::RevisionSummary& summary : *page) writeSummary(j, summary);
    j.endArray();
  });
}

}  // namespace vemra::web
