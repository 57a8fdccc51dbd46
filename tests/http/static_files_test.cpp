/*
 * Checks how files of an embedded tree are sent over HTTP: content types, caching headers,
 * redirects, byte ranges and conditional requests. Except in one test, a case goes through
 * serve(), which builds a request, puts a cross-origin header on the response and lets
 * serveStaticFile fill in the rest, so that a test can also see whether earlier headers survive.
 * Ranges are counted by hand on a script of 20 bytes; a script of 4000 bytes serves for multipart
 * replies, which parseMultipart and boundaryOf take apart again.
 */
#include "http/static_files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "support/layers.hpp"

namespace vemra::http {
namespace {

using beast::field;
using beast::status;
using beast::verb;

// The character tells its offset: digits stand at 0 to 9 and letters a to j at 10 to 19, so bytes
// 15-19 must read "fghij".
constexpr std::string_view kScript = "0123456789abcdefghij";  // 20 bytes
constexpr std::string_view kScriptType = "text/javascript; charset=utf-8";
constexpr std::string_view kOrigin = "http://localhost:5173";

// Large enough that a reply of many parts stays within twice its size: each digit in turn.
const std::string kBigScript = [] {
  std::string text(4000, '0');
  // The digit at offset n is n % 10. Bytes 100-101 therefore read "01" and the last three,
  // 3997-3999, read "789".
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('0' + i % 10);
  return text;
}();

// kBigScript has to be defined above this table, since objects in one source file are initialised
// in order and an entry here reads it. The count is part of the type, so a new entry needs a
// larger number.
const std::array<EmbeddedFile, 11> kFiles = {{
    {"web/dist/assets/index-abc.css", "body{}"},
    {"web/dist/assets/index-abc.js", kScript},
    {"web/dist/assets/index-big.js", kBigScript},
    {"web/dist/assets/worker.MJS", "export {}"},
    {"web/dist/data.bin", "\x01\x02"},
    {"web/dist/favicon.ico", "ico"},
    {"web/dist/fonts/a.woff2", "w"},
    {"web/dist/icon.svg", "<svg/>"},
    {"web/dist/index.html", "<!doctype html>"},
    {"web/dist/manifest.json", "{}"},
    {"web/dist/robots.txt", "User-agent: *"},
}};

// Built on the first call and then shared. sub() makes names relative to web/dist, so the request
// path "/data.bin" stands for "web/dist/data.bin".
const AssetTree& dist() {
  static const AssetTree tree = *AssetTree(kFiles).sub("web/dist");
  return tree;
}

using Headers = std::vector<std::pair<field, std::string_view>>;

// GET unless told otherwise; the response starts with a header from the cross-origin layer.
Response serve(std::string path, std::string query = {}, const Headers& headers = {},
               verb method = verb::get) {
  Request request;
  request.message.method(method);
  // The target is put together before path and query are moved from below; after the moves the
  // contents of both strings are unspecified. They also go in separately, because no target is
  // parsed here.
  request.message.target(query.empty() ? path : path + "?" + query);
  request.message.version(11);
  for (const auto& [name, value] : headers) request.message.set(name, value);
  request.path = std::move(path);
  request.query = std::move(query);
  Response response;
  response.set(field::access_control_allow_origin, kOrigin);
  serveStaticFile(dist(), request, response);
  return response;
}

// Indexing a response by a missing field yields an empty string, the same as a header with an
// empty value. Looking the field up tells the two apart.
bool has(const Response& r, field f) { return r.find(f) != r.end(); }

TEST(StaticFiles, ServesFilesWithTheirContentType) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/assets/index-abc.js", kScriptType},
      {"/assets/worker.MJS", kScriptType},
      {"/assets/index-abc.css", "text/css; charset=utf-8"},
      {"/icon.svg", "image/svg+xml"},
      {"/manifest.json", "application/json"},
      {"/favicon.ico", "image/x-icon"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      {"/data.bin", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) {
    const Response r = serve(std::string(path));
    EXPECT_EQ(r.result(), status::ok) << path;
    EXPECT_EQ(r[field::content_type], type) << path;
    EXPECT_EQ(r.body(), *dist().readFile(path.substr(1))) << path;
  }
}

TEST(StaticFiles, FileHeadersKeepEarlierOnesAndAddNoCachingToUnhashedNames) {
  const Response r = serve("/assets/worker.MJS");
  EXPECT_EQ(r[field::accept_ranges], "bytes");
  EXPECT_EQ(r[field::access_control_allow_origin], kOrigin);
  // worker.MJS has no hash in its name, so the content behind that name may change between builds:
  // it gets neither a tag nor a caching lifetime.
  for (const field f : {field::last_modified, field::etag, field::cache_control,
                        field::content_range, field::vary, field::content_encoding}) {
    EXPECT_FALSE(has(r, f)) << f;
  }
  // A hashed name is cacheable forever; still no modification time.
  const Response hashed = serve("/assets/index-abc.js");
  EXPECT_EQ(hashed[field::cache_control], "public, max-age=31536000, immutable");
  // The tag is the file name without its ending, in the quotes that an entity tag needs:
  // index-abc.js gives "index-abc".
  EXPECT_EQ(hashed[field::etag], "\"index-abc\"");
  EXPECT_FALSE(has(hashed, field::last_modified));
}

TEST(StaticFiles, HeadGetsTheHeadersOfGet) {
  for (const Headers& headers : {Headers{}, Headers{{field::range, "bytes=0-9"}}}) {
    const Response get = serve("/assets/index-abc.js", {}, headers);
    const Response head = serve("/assets/index-abc.js", {}, headers, verb::head);
    EXPECT_EQ(head.result(), get.result());
    // A field missing from both replies compares equal too, as Content-Range does when no range
    // was asked for.
    for (const field f : {field::content_type, field::accept_ranges, field::content_range,
                          field::access_control_allow_origin}) {
      EXPECT_EQ(head[f], get[f]) << f;
    }
    // The server leaves the body out; it is kept here so that Content-Length matches GET's.
    EXPECT_EQ(head.body(), get.body());
  }
}

TEST(StaticFiles, RootServesItsIndexDocument) {
  const Response r = serve("/");
  EXPECT_EQ(r.result(), status::ok);
  EXPECT_EQ(r[field::content_type], "text/html; charset=utf-8");
  EXPECT_EQ(r.body(), "<!doctype html>");
}

struct RedirectCase {
  std::string_view path;
  std::string_view query;
  std::string_view location;
};

TEST(StaticFiles, RedirectsIndexDocumentAndFoldersRelatively) {
  // A client resolves "./" against /index.html to "/", and "assets/" against /assets to
  // "/assets/". Being relative, these locations also hold below a path prefix. The query is
  // appended unchanged, so "x=%20y" keeps its escape.
  const RedirectCase cases[] = {
      {"/index.html", "", "./"},  {"/index.html", "a=1&b", "./?a=1&b"},
      {"/assets", "", "assets/"}, {"/assets", "x=%20y", "assets/?x=%20y"},
      {"/fonts", "", "fonts/"},
  };
  for (const RedirectCase& c : cases) {
    const Response r = serve(std::string(c.path), std::string(c.query));
    EXPECT_EQ(r.result(), status::moved_permanently) << c.path;
    EXPECT_EQ(r[field::location], c.location) << c.path;
    EXPECT_EQ(r[field::content_type], "text/html; charset=utf-8") << c.path;
    EXPECT_EQ(r[field::access_control_allow_origin], kOrigin) << c.path;
    EXPECT_FALSE(has(r, field::accept_ranges)) << c.path;
  }
  EXPECT_EQ(serve("/index.html").body(), "<a href=\"./\">Moved Permanently</a>.\n");
}

TEST(StaticFiles, RedirectBodyEscapesTheQuery) {
  const Response r = serve("/assets", "q=\"><script>&'");
  // The header carries the query as it came, while the body is HTML and needs escapes: a raw quote
  // would end the href attribute and let the rest of the query be read as markup.
  EXPECT_EQ(r[field::location], "assets/?q=\"><script>&'");
  EXPECT_EQ(r.body(),
            "<a href=\"assets/?q=&#34;&gt;&lt;script&gt;&amp;&#39;\">Moved Permanently</a>.\n");
}

TEST(StaticFiles, NamesThatDoNotOpenAreNotFound) {
  // A script path with a trailing slash must not open, so that the single-page endpoint falls
  // back to the index document; the same holds for folders with one.
  for (const std::string_view path : {"/assets/index-abc.js/", "/assets/", "/missing.js",
                                      "/assets//index-abc.js", "//", "/./robots.txt"}) {
    // Paths are taken literally. Dropping the doubled slash or the "." segment would turn
    // "/assets//index-abc.js" and "/./robots.txt" into files that exist, and "//" into the root.
    const Response r = serve(std::string(path));
    EXPECT_EQ(r.result(), status::not_found) << path;
    EXPECT_EQ(r.body(), "404 page not found\n") << path;
    EXPECT_EQ(r[field::content_type], "text/plain; charset=utf-8") << path;
    EXPECT_EQ(r["X-Content-Type-Options"], "nosniff") << path;
    EXPECT_EQ(r[field::access_control_allow_origin], kOrigin) << path;
  }
}

struct RangeCase {
  std::string_view range;
  status code;
  std::string_view contentRange;  // empty: none
  std::string_view body;          // for 200 and 206
};

TEST(StaticFiles, SingleRangesAndRangesThatAreIgnored) {
  // Both ends of a range are inclusive, so 0-9 is ten bytes. A suffix counts from the end: -5 of
  // 20 bytes starts at 15. Ends beyond the file are cut back, 18-100 to 18-19. The ranges 0-14 and
  // 5-19 add up to 30 bytes, more than 20, and give a plain 200.
  const RangeCase cases[] = {
      {"bytes=0-9", status::partial_content, "bytes 0-9/20", "0123456789"},
      {"bytes=-5", status::partial_content, "bytes 15-19/20", "fghij"},
      {"bytes=15-", status::partial_content, "bytes 15-19/20", "fghij"},
      {"bytes=18-100", status::partial_content, "bytes 18-19/20", "ij"},
      {"bytes=-100", status::partial_content, "bytes 0-19/20", kScript},
      {"bytes= 3 - 4 ,", status::partial_content, "bytes 3-4/20", "34"},
      // A range past the end is dropped when another one is satisfiable.
      {"bytes=30-40,2-2", status::partial_content, "bytes 2-2/20", "2"},
      // Ranges adding up to more than the file: the whole file.
      {"bytes=0-14,5-19", status::ok, "", kScript},
      // Listing no range at all asks for nothing in particular.
      {"bytes=", status::ok, "", kScript},
  };
  for (const RangeCase& c : cases) {
    const Response r = serve("/assets/index-abc.js", {}, {{field::range, c.range}});
    EXPECT_EQ(r.result(), c.code) << c.range;
    EXPECT_EQ(r[field::content_range], c.contentRange) << c.range;
    EXPECT_EQ(r[field::content_type], kScriptType) << c.range;
    EXPECT_EQ(r[field::accept_ranges], "bytes") << c.range;
    EXPECT_EQ(r.body(), c.body) << c.range;
  }
}

TEST(StaticFiles, UnsatisfiableAndMalformedRangesAre416) {
  const RangeCase cases[] = {
      {"bytes=20-", status::range_not_satisfiable, "bytes */20", ""},
      {"bytes=25-30,40-", status::range_not_satisfiable, "bytes */20", ""},
      // The start alone decides: past the end, whatever the end says.
      {"bytes=30-2", status::range_not_satisfiable, "bytes */20", ""},
      // Selects no byte; "bytes 20-19/20" would not be a range.
      {"bytes=-0", status::range_not_satisfiable, "bytes */20", ""},
      {"bytes=5-2", status::range_not_satisfiable, "", ""},
      {"bytes=abc", status::range_not_satisfiable, "", ""},
      {"bytes=1-x", status::range_not_satisfiable, "", ""},
      {"bytes=-", status::range_not_satisfiable, "", ""},
      {"bytes=--3", status::range_not_satisfiable, "", ""},
      {"bytes=+1-2", status::range_not_satisfiable, "", ""},
      {"bytes=0-99999999999999999999", status::range_not_satisfiable, "", ""},
      {"items=0-1", status::range_not_satisfiable, "", ""},
      {"Bytes=0-1", status::range_not_satisfiable, "", ""},
  };
  for (const RangeCase& c : cases) {
    const Response r = serve("/assets/index-abc.js", {}, {{field::range, c.range}});
    EXPECT_EQ(r.result(), c.code) << c.range;
    EXPECT_EQ(r[field::content_range], c.contentRange) << c.range;
    EXPECT_EQ(r[field::content_type], "text/plain; charset=utf-8") << c.range;
    EXPECT_FALSE(has(r, field::accept_ranges)) << c.range;
    EXPECT_EQ(r[field::access_control_allow_origin], kOrigin) << c.range;
  }
}

struct Part {
  std::string headers;
  std::string data;
};

// Splits a multipart/byteranges body by its boundary, checking the framing on the way.
std::vector<Part> parseMultipart(const std::string& body, const std::string& boundary) {
  std::vector<Part> parts;
  // The line break in front of a boundary belongs to the delimiter and not to the part's data. The
  // first boundary has none, as it opens the body, and the last is marked by two more dashes.
  const std::string open = "--" + boundary + "\r\n";
  const std::string next = "\r\n--" + boundary + "\r\n";
  const std::string close = "\r\n--" + boundary + "--\r\n";
  EXPECT_TRUE(body.starts_with(open));
  EXPECT_TRUE(body.ends_with(close));
  // A failed EXPECT does not leave the function, so this return keeps the substr below from
  // working on a body without the framing it counts on.
  if (!body.starts_with(open) || !body.ends_with(close)) return parts;
  const std::string inner = body.substr(open.size(), body.size() - open.size() - close.size());
  for (std::size_t pos = 0;;) {
    // find gives npos when no further delimiter follows; min turns that into the end of inner,
    // which marks the last part.
    const std::size_t end = std::min(inner.find(next, pos), inner.size());
    const std::string part = inner.substr(pos, end - pos);
    const std::size_t blank = part.find("\r\n\r\n");
    EXPECT_NE(blank, std::string::npos) << part;
    if (blank == std::string::npos) return parts;
    parts.push_back({part.substr(0, blank), part.substr(blank + 4)});
    if (end == inner.size()) return parts;
    pos = end + next.size();
  }
}

std::string boundaryOf(const Response& r) {
  const std::string_view type = r[field::content_type];
  constexpr std::string_view prefix = "multipart/byteranges; boundary=";
  EXPECT_TRUE(type.starts_with(prefix)) << type;
  return type.starts_with(prefix) ? std::string(type.substr(prefix.size())) : "";
}

TEST(StaticFiles, SeveralRangesAreAMultipartReplyInTheOrderAsked) {
  const Response r = serve("/assets/index-big.js", {}, {{field::range, "bytes=100-101, -3"}});
  ASSERT_EQ(r.result(), status::partial_content);
  EXPECT_FALSE(has(r, field::content_range));
  EXPECT_EQ(r[field::accept_ranges], "bytes");
  const std::string boundary = boundaryOf(r);
  // The boundary's form is checked, not its value: 60 lower-case hexadecimal digits, within the 70
  // characters that multipart allows.
  EXPECT_EQ(boundary.size(), 60u);
  EXPECT_EQ(boundary.find_first_not_of("0123456789abcdef"), std::string::npos) << boundary;

  const std::vector<Part> parts = parseMultipart(r.body(), boundary);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].headers,
            "Content-Range: bytes 100-101/4000\r\nContent-Type: text/javascript; charset=utf-8");
  EXPECT_EQ(parts[0].data, "01");
  EXPECT_EQ(parts[1].headers,
            "Content-Range: bytes 3997-3999/4000\r\nContent-Type: text/javascript; charset=utf-8");
  EXPECT_EQ(parts[1].data, "789");
}

// Makes single-byte ranges at multiples of step: a count of 3 and a step of 2 give
// "bytes=0-0,2-2,4-4". A step of 2 leaves a byte between neighbours; with 1 they would touch and
// be merged.
std::string rangeList(int count, int step) {
  std::string list = "bytes=";
  for (int i = 0; i < count; ++i) {
    list += (i > 0 ? "," : "") + std::to_string(i * step) + "-" + std::to_string(i * step);
  }
  return list;
}

// Many small ranges must not make a reply many times the file.
TEST(StaticFiles, RangesAreMergedAndBoundedSoThatNoReplyGrowsFarBeyondTheFile) {
  std::string sameByte = "bytes=-1";
  // With the first one this makes 2,000 ranges. They add up to 2,000 bytes, less than the file's
  // 4000, so it is merging that gets tested and not the rule about oversized sums.
  for (int i = 1; i < 2'000; ++i) sameByte += ",-1";
  // Overlapping and touching ranges become one, whatever their order: 20-29,10-19 is answered as
  // 10-29. In the fourth case 0-0, 1-1 and 2-2 join to 0-2, and 10-10 stays apart. In the last
  // case the data is five bytes, but the headers of two parts alone exceed 40 bytes, twice the
  // script's size.
  const struct {
    const char* name;
    std::string path;
    std::string range;
    status code;
    std::size_t parts;  // 0: not a multipart reply
    std::string contentRange;
  } cases[] = {
      {"overlapping", "/assets/index-big.js", "bytes=0-9,5-14", status::partial_content, 0,
       "bytes 0-14/4000"},
      {"adjacent", "/assets/index-big.js", "bytes=20-29,10-19", status::partial_content, 0,
       "bytes 10-29/4000"},
      {"the same byte 2,000 times", "/assets/index-big.js", sameByte, status::partial_content, 0,
       "bytes 3999-3999/4000"},
      {"merged down to two", "/assets/index-big.js", "bytes=0-0,1-1,2-2,10-10",
       status::partial_content, 2, ""},
      {"16 parts", "/assets/index-big.js", rangeList(16, 2), status::partial_content, 16, ""},
      {"17 parts", "/assets/index-big.js", rangeList(17, 2), status::ok, 0, ""},
      {"parts larger than twice the file", "/assets/index-abc.js", "bytes=0-1,-3", status::ok, 0,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Response r = serve(c.path, {}, {{field::range, c.range}});
    const std::string_view file = c.path.ends_with("big.js") ? kBigScript : kScript;
    EXPECT_EQ(r.result(), c.code);
    EXPECT_EQ(r[field::content_range], c.contentRange);
    if (c.parts > 0) {
      EXPECT_EQ(parseMultipart(r.body(), boundaryOf(r)).size(), c.parts);
    }
    if (c.code == status::ok) {
      EXPECT_EQ(r.body(), file);
    }
    EXPECT_LE(r.body().size(), 2 * file.size());
  }
}

TEST(StaticFiles, RangesApplyWhateverTheMethod) {
  const Response r = serve("/assets/index-abc.js", {}, {{field::range, "bytes=0-9"}}, verb::post);
  EXPECT_EQ(r.result(), status::partial_content);
  EXPECT_EQ(r.body(), "0123456789");
}

struct ConditionCase {
  Headers headers;
  verb method;
  status code;
};

TEST(StaticFiles, ConditionsOnAFileWithoutTagOrDate) {
  // "*" matches any file that exists. If-None-Match then gives 304 for GET and HEAD but 412 for
  // POST. None of the listed tags is the file's own "index-abc", so If-Match fails on them and
  // If-None-Match lets the file through.
  const ConditionCase cases[] = {
      {{{field::if_none_match, "*"}}, verb::get, status::not_modified},
      {{{field::if_none_match, "*"}}, verb::head, status::not_modified},
      {{{field::if_none_match, "\"a\", *"}}, verb::get, status::not_modified},
      {{{field::if_none_match, "*"}}, verb::post, status::precondition_failed},
      {{{field::if_none_match, "\"a\", W/\"b\""}}, verb::get, status::ok},
      {{{field::if_match, "\"x\""}}, verb::get, status::precondition_failed},
      {{{field::if_match, "W/\"x\", \"y\""}}, verb::head, status::precondition_failed},
      {{{field::if_match, "garbage"}}, verb::get, status::precondition_failed},
      {{{field::if_match, "*"}}, verb::get, status::ok},
      // If-Match fails before If-None-Match is looked at.
      {{{field::if_match, "\"x\""}, {field::if_none_match, "*"}},
       verb::get,
       status::precondition_failed},
      // No modification time: date conditions never apply.
      {{{field::if_modified_since, "Sun, 06 Nov 2094 08:49:37 GMT"}}, verb::get, status::ok},
      {{{field::if_unmodified_since, "Sun, 06 Nov 1994 08:49:37 GMT"}}, verb::get, status::ok},
  };
  for (const ConditionCase& c : cases) {
    const Response r = serve("/assets/index-abc.js", {}, c.headers, c.method);
    EXPECT_EQ(r.result(), c.code) << c.headers.front().second << " " << c.method;
    EXPECT_EQ(r[field::access_control_allow_origin], kOrigin);
    if (c.code == status::ok) {
      EXPECT_EQ(r.body(), kScript);
    } else {
      EXPECT_TRUE(r.body().empty());
      EXPECT_FALSE(has(r, field::accept_ranges));
    }
  }
}

TEST(StaticFiles, NotModifiedCarriesNoContentHeaders) {
  // Built by hand because stale content headers must be on the response before the call. A client
  // may update its stored copy from the headers of a 304, here with a wrong type and length.
  Request request;
  request.message.method(verb::get);
  request.message.set(field::if_none_match, "*");
  request.path = "/assets/index-abc.js";
  Response response;
  response.set(field::content_type, "text/plain");
  response.set(field::content_length, "99");
  serveStaticFile(dist(), request, response);
  EXPECT_EQ(response.result(), status::not_modified);
  EXPECT_FALSE(has(response, field::content_type));
  EXPECT_FALSE(has(response, field::content_length));
}

TEST(StaticFiles, IfRangeNeverMatchesSoGetAndHeadGetTheWholeFile) {
  // The tag "abc" is not the file's "index-abc", and there is no modification time to compare a
  // date with. A failed If-Range drops the range, so the whole file is sent as 200.
  const std::pair<std::string_view, verb> cases[] = {
      {"\"abc\"", verb::get},
      {"Sun, 06 Nov 1994 08:49:37 GMT", verb::get},
      {"\"abc\"", verb::head},
  };
  for (const auto& [ifRange, method] : cases) {
    const Response r = serve("/assets/index-abc.js", {},
                             {{field::range, "bytes=0-9"}, {field::if_range, ifRange}}, method);
    EXPECT_EQ(r.result(), status::ok) << ifRange;
    EXPECT_EQ(r.body(), kScript) << ifRange;
    EXPECT_FALSE(has(r, field::content_range)) << ifRange;
  }
  // Other methods do not evaluate If-Range: the range stands.
  const Response post =
      serve("/assets/index-abc.js", {}, {{field::range, "bytes=0-9"}, {field::if_range, "\"abc\""}},
            verb::post);
  EXPECT_EQ(post.result(), status::partial_content);
}

}  // namespace
}  // namespace vemra::http
