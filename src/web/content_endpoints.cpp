// The content read endpoints: one page of articles, the category list, the badge list, and one
// article by slug, whose revision paths are the history's. None asks who is calling; the list's
// POST branch and the article's PUT and DELETE branches are the author's endpoints, which do.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/query_string.hpp"
#include "service/content_json.hpp"
#include "service/content_query.hpp"
#include "web/article_reply.hpp"
#include "web/handler.hpp"
#include "web/json_reply.hpp"
#include "web/list_reply.hpp"
#include "web/revision_path.hpp"

namespace vemra {

namespace {

constexpr std::string_view kDetailPrefix = "/api/content/";

// Every "badge" value when the parameter occurs at all; otherwise "badges" split at every
// comma, so that an absent or empty "badges" gives one empty entry, which filters nothing.
std::vector<std::string> badgeFilter(const QueryValues& query) {
  if (query.has("badge")) return query.all("badge");
  std::vector<std::string> badges;
  std::string_view rest = query.first("badges");
  while (true) {
    const std::size_t comma = rest.find(',');
    badges.emplace_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) return badges;
    rest.remove_prefix(comma + 1);
  }
}

// {"items": [...]} of the records `write` encodes.
template <class Item>
void writeItems(http::Response& w, const std::vector<Item>& items,
                void (*write)(json::Writer&, const Item&)) {
  jsonWrite(w, 200, [&](json::Writer& j) {
    j.beginObject();
    j.key("items");
    j.beginArray();
    for (const Item& item : items) write(j, item);
    j.endArray();
    j.endObject();
  });
}

}  // namespace

void Handler::contentList(const http::Request& r, http::Response& w) const {
  if (r.method() == "POST") return contentCreate(r, w);
  if (r.method() != "GET") return methodNotAllowed(w);
  const QueryValues query(r.query);
  // The page asked for is echoed as asked; the store clamps what it returns.
  const std::int64_t limit = scanInteger(query.first("limit")).value_or(20);
  const std::int64_t offset = scanInteger(query.first("offset")).value_or(0);
  const std::vector<std::string> badges = badgeFilter(query);
  const std::string_view category = query.first("category");
  const std::string_view status = query.first("status");
  const auto words = searchWords(query.first("q"));
  if (!words) return jsonError(w, 400, words.error().message);
  const auto page = answers->page(limit, offset, category, status, badges, *words);
  if (!page) return jsonError(w, 500, page.error().message);
  if (!*page) return jsonWrite(w, 200);  // an article that cannot be encoded: no body
  jsonWriteCoded(r, w, **page);
}

void Handler::contentCategories(const http::Request& r, http::Response& w) const {
  if (r.method() != "GET") return methodNotAllowed(w);
  writeItems(w, content->snapshot()->categories(), &writeCategory);
}

void Handler::contentBadges(const http::Request& r, http::Response& w) const {
  if (r.method() != "GET") return methodNotAllowed(w);
  writeItems(w, content->snapshot()->badges(), &writeBadge);
}

void Handler::contentDetail(const http::Request& r, http::Response& w) const {
  // The slug is the decoded path after the prefix, unchanged: the store normalises it, and any
  // further slashes stay in it.
  if (const auto revisions = revisionPath(r.path)) return contentRevisions(r, w, *revisions);
  std::string_view slug = r.path;
  if (slug.starts_with(kDetailPrefix)) slug.remove_prefix(kDetailPrefix.size());
  const std::string_view method = r.method();
  if (method == "PUT") return contentEdit(r, w, slug);
  if (method == "DELETE") return contentRetire(r, w, slug);
  if (method != "GET") return methodNotAllowed(w);
  // Every failure, an invalid slug included, reads as a missing article.
  const auto text = answers->article(slug);
  if (!text) return jsonError(w, 404, "content not found");
  if (!*text) return jsonWrite(w, 200);  // an article that cannot be encoded: no body
  encodedArticleReply(r, w, **text);
}

}  // namespace vemra
