#include "web/content_reads.hpp"

#include <boost/beast/http/field.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_json.hpp"
#include "content/content_query.hpp"
#include "http/query_string.hpp"
#include "web/article_reply.hpp"
#include "web/error_replies.hpp"
#include "web/json_reply.hpp"
#include "web/list_reply.hpp"

namespace vemra::web {

namespace {

// Every "badge" value when the parameter occurs at all; otherwise "badges" split at every
// comma, so that an absent or empty "badges" gives one empty entry, which filters nothing.
std::vector<std::string> badgeFilter(const http::QueryValues& query) {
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

void markPrivateTo(http::Response& w, const content::Viewer& viewer) {
  if (!content::seesPrivateWork(viewer)) return;
  w.set(boost::beast::http::field::cache_control, "private");
  const std::string_view earlier = w[boost::beast::http::field::vary];
  constexpr std::string_view kIdentity = "Authorization, Cookie";
  w.set(boost::beast::http::field::vary,
        earlier.empty() ? std::string(kIdentity)
                        : std::string(earlier) + ", " + std::string(kIdentity));
}

void listArticles(Exchange& x, const ContentCache& answers, const content::Viewer& viewer) {
  const http::Request& r = x.request;
  http::Response& w = x.response;
  if (r.method() != "GET") return methodNotAllowed(w);
  const http::QueryValues query(r.query);
  // The page asked for is echoed as asked; the store clamps what it returns.
  const std::int64_t limit = http::scanInteger(query.first("limit")).value_or(20);
  const std::int64_t offset = http::scanInteger(query.first("offset")).value_or(0);
  const std::vector<std::string> badges = badgeFilter(query);
  const std::string_view category = query.first("category");
  const std::string_view status = query.first("status");
  const auto words = content::searchWords(query.first("q"));
  if (!words) return jsonError(w, 400, words.error().message);
  const auto page = answers.page(limit, offset, category, status, badges, *words, viewer);
  if (!page) return refuseOperation(w, Operation::ReadList, page.error());
  markPrivateTo(w, viewer);
  if (!*page) return jsonWrite(w, 200);  // an article that cannot be encoded: no body
  jsonWriteCoded(r, w, **page);
}

void listCategories(Exchange& x, const store::ContentStore& store) {
  http::Response& w = x.response;
  if (x.method() != "GET") return methodNotAllowed(w);
  writeItems(w, store.snapshot()->categories(), &content::writeCategory);
}

void listBadges(Exchange& x, const store::ContentStore& store) {
  http::Response& w = x.response;
  if (x.method() != "GET") return methodNotAllowed(w);
  writeItems(w, store.snapshot()->badges(), &content::writeBadge);
}

void readArticle(Exchange& x, const ContentCache& answers, const content::Viewer& viewer) {
  http::Response& w = x.response;
  if (x.method() != "GET") return methodNotAllowed(w);
  // "?body=html" opts in to the body's HTML beside its Markdown; the plain reply stays as it was.
  const bool rendered = http::QueryValues(x.request.query).first("body") == "html";
  const auto text =
      rendered ? answers.renderedArticle(x.slug(), viewer) : answers.article(x.slug(), viewer);
  if (!text) return refuseOperation(w, Operation::ReadArticle, text.error());
  markPrivateTo(w, viewer);
  if (!*text) return jsonWrite(w, 200);  // an article that cannot be encoded: no body
  encodedArticleReply(x.request, w, **text);
}

}  // namespace vemra::web
