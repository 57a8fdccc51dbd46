#include "web/content_revisions.hpp"

#include <cstdint>
#include <string_view>

#include "content/content_json.hpp"
#include "content/content_query.hpp"
#include "http/query_string.hpp"
#include "web/content_reads.hpp"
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

// How much of an article's history the viewer may read.
enum class HistoryView { None, Published, Whole };

Error unknownArticle() { return Error{"content not found", ErrorKind::NotFound}; }

// The viewer's view of the slug's history: the whole of it for the author, an editor, or where
// drafts are public; the published revisions of an article the viewer may see now; otherwise
// none, which answers as an unknown slug. A retired article's author is read from its history.
Result<HistoryView> historyView(const store::ContentStore& store, std::string_view slug,
                                const content::Viewer& viewer) {
  if (viewer.editor || viewer.draftsPublic) return HistoryView::Whole;
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  if (const content::Content* current = store.snapshot()->find(*wanted)) {
    if (!content::maySee(*current, viewer)) return HistoryView::None;
    const bool own = !viewer.name.empty() && viewer.name == current->author;
    return own ? HistoryView::Whole : HistoryView::Published;
  }
  const auto newest = store.revisions(*wanted, 1, 0);
  if (!newest) return std::unexpected(newest.error());
  if (newest->empty() || viewer.name.empty()) return HistoryView::None;
  const auto last = store.revision(*wanted, newest->front().number);
  if (!last) return std::unexpected(last.error());
  return last->article.author == viewer.name ? HistoryView::Whole : HistoryView::None;
}

// The published revisions of the slug, newest first, paged as pageQuery clamps the page.
Result<std::vector<store::RevisionSummary>> publishedRevisions(const store::ContentStore& store,
                                                               std::string_view slug,
                                                               std::int64_t limit,
                                                               std::int64_t offset) {
  constexpr std::int64_t kBatch = 100;
  const content::PageQuery q = content::pageQuery(limit, offset, {}, {}, {});
  std::vector<store::RevisionSummary> page;
  std::int64_t skip = q.offset;
  for (std::int64_t from = 0; page.size() < q.limit; from += kBatch) {
    const auto batch = store.revisions(slug, kBatch, from);
    if (!batch) return std::unexpected(batch.error());
    for (const store::RevisionSummary& summary : *batch) {
      if (summary.status != "published" || page.size() == q.limit) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      page.push_back(summary);
    }
    if (batch->size() < static_cast<std::size_t>(kBatch)) break;
  }
  return page;
}

}  // namespace

void readRevisions(Exchange& x, const store::ContentStore& store, const content::Viewer& viewer) {
  http::Response& w = x.response;
  if (x.method() != "GET") return methodNotAllowed(w);
  const RevisionPath& path = *x.revision();
  const auto view = historyView(store, path.slug, viewer);
  if (!view) return refuseOperation(w, Operation::History, view.error());
  if (*view == HistoryView::None) return refuseOperation(w, Operation::History, unknownArticle());
  markPrivateTo(w, viewer);
  if (path.number) {
    // A number that names no revision is 0, which the store refuses once it knows the article.
    const auto revision = store.revision(path.slug, revisionNumber(*path.number));
    if (!revision) return refuseOperation(w, Operation::History, revision.error());
    if (*view == HistoryView::Published && revision->article.status != "published") {
      return refuseOperation(w, Operation::History,
                             Error{"revision not found", ErrorKind::NotFound});
    }
    return jsonWrite(w, 200, [&](json::Writer& j) { writeDetail(j, *revision); });
  }
  const http::QueryValues query(x.request.query);
  // The page asked for is echoed as asked; the store clamps what it returns.
  const std::int64_t limit = http::scanInteger(query.first("limit")).value_or(20);
  const std::int64_t offset = http::scanInteger(query.first("offset")).value_or(0);
  const auto page = *view == HistoryView::Whole
                        ? store.revisions(path.slug, limit, offset)
                        : publishedRevisions(store, path.slug, limit, offset);
  if (!page) return refuseOperation(w, Operation::History, page.error());
  writeList(w, limit, offset, [&](json::Writer& j) {
    j.beginArray();
    for (const store::RevisionSummary& summary : *page) writeSummary(j, summary);
    j.endArray();
  });
}

}  // namespace vemra::web
