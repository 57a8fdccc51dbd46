// Whole requests through the application and the endpoints, without sockets. The input is read as
// the server reads a kept-alive connection (Beast's parser, the framing refusals, the target,
// Expect: 100-continue; up to eight requests in turn), each request answered as the server
// answers it, and each reply checked: it serialises and parses back unchanged as well-formed HTTP
// with a valid status and a Content-Length that matches its body; every reply past the server's
// own checks carries the cross-origin headers; a JSON body is one JSON value in valid UTF-8 with
// the escapes of the writing rules; an article read shows what the store holds at that moment.
// And no request changes an article unless it carries a credential of that article's author.

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/write.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "content/content_json.hpp"
#include "content/content_query.hpp"
#include "content/visibility.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/fuzz_server.hpp"
#include "http/http_reply.hpp"
#include "http/query_string.hpp"
#include "http/request_target.hpp"
#include "json/json_reader.hpp"
#include "support/layers.hpp"
#include "web/request_path.hpp"

namespace vemra::fuzzing {
namespace {

namespace bhttp = boost::beast::http;
using boost::system::error_code;

constexpr std::size_t kMaxRequests = 8;
constexpr std::size_t kHeaderLimit = 64 * 1024;
constexpr std::size_t kBodyLimit = 8 * 1024 * 1024;

using Parser = bhttp::request_parser<bhttp::string_body>;

// Feeds input to the parser until `done` holds, the input runs out or the parser fails. When the
// parser wants more than the input holds, the connection closed.
error_code feed(Parser& parser, std::string_view& input, bool (Parser::*done)() const) {
  error_code ec;
  while (!(parser.*done)()) {
    const std::size_t used = parser.put(boost::asio::buffer(input.data(), input.size()), ec);
    input.remove_prefix(used);
    if (ec && ec != bhttp::error::need_more) return ec;
    if (used == 0 && !(parser.*done)()) {
      if (!parser.got_some()) return bhttp::error::end_of_stream;
      parser.put_eof(ec);
      if (ec || !(parser.*done)()) return ec ? ec : error_code(bhttp::error::partial_message);
    }
  }
  return {};
}

// The server's reply to a failed read, as the session gives it; none when it just closes.
std::optional<http::Response> replyToReadError(error_code ec) {
  if (ec == bhttp::error::partial_message || ec == bhttp::error::end_of_stream) return {};
  if (ec == bhttp::error::header_limit) {
    return http::errorReply(bhttp::status::request_header_fields_too_large);
  }
  if (ec == bhttp::error::body_limit) return http::bodyTooLargeReply();
  return http::errorReply(bhttp::status::bad_request);
}

void checkWellFormed(const http::Response& reply) {
  std::ostringstream wire;
  wire << reply;
  const std::string text = wire.str();

  bhttp::response_parser<bhttp::string_body> parser;
  parser.eager(true);
  parser.body_limit(kBodyLimit);
  error_code ec;
  const std::size_t used = parser.put(boost::asio::buffer(text), ec);
  if (!ec && !parser.is_done()) parser.put_eof(ec);
  require(!ec && parser.is_done() && used == text.size(), "the reply parses as HTTP");
  const auto& back = parser.get();
  const unsigned status = back.result_int();
  require(status >= 100 && status <= 599 && status == reply.result_int(), "the status is valid");
  require(std::distance(back.begin(), back.end()) == std::distance(reply.begin(), reply.end()),
          "no header field is split or merged on the wire");
  for (auto a = back.begin(), b = reply.begin(); a != back.end(); ++a, ++b) {
    require(a->name_string() == b->name_string() && a->value() == b->value(),
            "header fields read back as sent");
  }
  const bool bodyless = status < 200 || status == 204 || status == 304;
  require(!bodyless || reply.body().empty(), "a reply without a body has none");
  if (reply.count(bhttp::field::content_length) != 0 && status != 304) {
    require(reply[bhttp::field::content_length] == std::to_string(reply.body().size()),
            "the Content-Length matches the body");
  }
  require(back.body() == reply.body(), "the body reads back as sent");
}

void checkFromHandler(const http::Response& reply) {
  // Pages and articles that may be sent compressed also vary on Accept-Encoding; answers that show
  // a signed-in person's private work on the identity.
  std::string vary(reply[bhttp::field::vary]);
  constexpr std::string_view kIdentity = ", Authorization, Cookie";
  if (const auto at = vary.find(kIdentity); at != std::string::npos)
    vary.erase(at, kIdentity.size());
  require(reply[bhttp::field::access_control_allow_origin] == kOrigin &&
              (vary == "Origin" || vary == "Origin, Accept-Encoding") &&
              !reply[bhttp::field::access_control_allow_headers].empty() &&
              !reply[bhttp::field::access_control_allow_methods].empty(),
          "the cross-origin headers are set");
  if (reply.result() == bhttp::status::partial_content &&
      !reply[bhttp::field::content_type].starts_with("multipart/")) {
    unsigned long long first = 0, last = 0, size = 0;
    const std::string range(reply[bhttp::field::content_range]);
    require(std::sscanf(range.c_str(), "bytes %llu-%llu/%llu", &first, &last, &size) == 3 &&
                first <= last && last < size && last - first + 1 == reply.body().size(),
            "a partial reply holds the bytes its Content-Range names");
  }
  if (reply[bhttp::field::content_type] == "application/json" && !reply.body().empty()) {
    const std::string& body = reply.body();
    require(body.ends_with('\n') && json::parseDocument(body).has_value(),
            "a JSON body is one JSON value and a line feed");
    require(text::isValidUtf8(body), "a JSON body is valid UTF-8");
    require(body.find_first_of("<>&") == std::string::npos &&
                body.find("\u2028") == std::string::npos &&
                body.find("\u2029") == std::string::npos,
            "a JSON body escapes <, >, &, U+2028 and U+2029");
  }
}

std::string encode(const Content& c) {
  std::string out;
  json::Writer w(out);
  writeContent(w, c);
  return out;
}

std::string encode(const std::vector<Content>& articles) {
  std::string out;
  for (const Content& c : articles) out += encode(c);
  return out;
}

// The store's own answer for the article a reply shows, encoded.
std::string stored(const InProcessServer& server, std::string_view slug) {
  const auto article = findArticle(*server.store().snapshot(), slug);
  return article ? encode(*article) : std::string();
}

// Articles that a GET answers with are the store's current ones, never an earlier state.
void checkShowsStore(const InProcessServer& server, const http::Request& r,
                     const http::Response& reply) {
  constexpr std::string_view kDetail = "/api/content/";
  // Unclean paths are redirected before any endpoint runs.
  if (r.method() != "GET" || !isCleanRequestPath(r.path)) return;
  if (r.path.starts_with(kDetail) && r.path != "/api/content/badges" &&
      r.path != "/api/content/categories") {
    const auto article = findArticle(*server.store().snapshot(), r.path.substr(kDetail.size()));
    const int status = reply.result_int();
    if (!article) {
      require(status == 404, "an article is not found when not stored");
      return;
    }
    // A draft or a scheduled article is found only by its author and the editors.
    require(status == 200 || (status == 404 && !publiclyVisible(*article, Time::now())),
            "an article is found when stored and visible");
    // "?body=html" adds the rendered body to the same object.
    const bool plain = http::QueryValues(r.query).first("body").empty();
    require(status != 200 || !plain || reply.body() == encode(*article) + "\n",
            "an article shows its stored state");
  } else if (r.path == "/api/content" && reply.result_int() == 200) {
    const auto page = json::parseFirst(reply.body());
    require(page.has_value(), "a page is JSON");
    for (const json::Member& m : page->members) {
      if (m.key != "items") continue;
      for (const json::Value& item : m.value.elements) {
        Content c;
        require(readContent(item, c) && encode(c) == stored(server, c.slug),
                "a listed article shows its stored state");
      }
    }
  }
}

// One exchange of the connection: the request as the handler saw it and the reply; no reply
// when the server would close without one.
struct Exchange {
  http::Request request;
  std::optional<http::Response> reply;
  bool fromHandler = false;
  bool keepAlive = false;
};

// Answers the next request of `input` as the server does, consuming its bytes.
Exchange answer(const InProcessServer& server, std::string_view& input) {
  Exchange ex;
  Parser parser;
  parser.header_limit(kHeaderLimit);
  parser.body_limit(kBodyLimit);
  if (const error_code ec = feed(parser, input, &Parser::is_header_done)) {
    ex.reply = replyToReadError(ec);
    return ex;
  }
  http::Request& request = ex.request;
  const http::Message& header = parser.get();
  if (http::unsafeFraming(header) ||
      !http::parseRequestTarget(header.target(), request.path, request.query)) {
    ex.reply = http::errorReply(bhttp::status::bad_request);
    return ex;
  }
  const bool serverOptions = request.path == "*" && header.method() == bhttp::verb::options;
  bool bodyRead = true;
  if (!parser.is_done()) {
    if (header.version() >= 11 &&
        boost::beast::iequals(header[bhttp::field::expect], "100-continue")) {
      request.message = header;
      bodyRead = !serverOptions && server.root().readsBody(request);
    }
    if (bodyRead) {
      if (const error_code ec = feed(parser, input, &Parser::is_done)) {
        ex.reply = replyToReadError(ec);
        return ex;
      }
    }
  }
  request.message = parser.release();
  ex.keepAlive = bodyRead && request.message.keep_alive();
  http::Response& response = ex.reply.emplace();
  if (serverOptions) {
    response.result(bhttp::status::ok);
  } else {
    server.root().serve(request, response);
    ex.fromHandler = true;
  }
  http::finishResponse(response, request.message.version(), ex.keepAlive);
  return ex;
}

std::map<std::uint64_t, Content> byId(const std::vector<Content>& articles) {
  std::map<std::uint64_t, Content> ids;
  for (const Content& c : articles) ids.emplace(c.id, c);
  return ids;
}

// Every changed article must belong to someone whose credential the input holds, and keeps what
// an edit may not change.
void checkChanges(const std::vector<Content>& before, const std::vector<Content>& after,
                  const std::vector<std::string>& editors) {
  const auto old = byId(before);
  for (const auto& [id, c] : byId(after)) {
    const auto was = old.find(id);
    require(was != old.end(), "no article appears");
    const Content& prior = was->second;
    if (encode(prior) == encode(c)) continue;
    require(std::find(editors.begin(), editors.end(), c.author) != editors.end(),
            "only a credential of its author changes an article");
    require(c.author == prior.author && c.category == prior.category &&
                c.createdAt == prior.createdAt && c.updatedAt >= prior.updatedAt,
            "an edit keeps author, category and creation time");
  }
  require(old.size() == after.size(), "no article disappears");
}

}  // namespace
}  // namespace vemra::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemra::fuzzing;
  static InProcessServer server;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto before = server.articles();
  std::string_view rest = input;
  for (std::size_t i = 0; i < kMaxRequests && !rest.empty(); ++i) {
    const Exchange ex = answer(server, rest);
    if (!ex.reply) break;
    checkWellFormed(*ex.reply);
    if (ex.fromHandler) {
      checkFromHandler(*ex.reply);
      checkShowsStore(server, ex.request, *ex.reply);
    }
    if (!ex.keepAlive) break;
  }
  const auto after = server.articles();
  if (encode(after) != encode(before)) {
    checkChanges(before, after, server.editorsIn(input));
    // Undo the accepted edit, so that the next input meets the seed again.
    server.resetStore();
  }
  return 0;
}
