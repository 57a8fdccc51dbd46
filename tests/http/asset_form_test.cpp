// Compressed forms and caching of assets, through the file server: which form a request gets,
// the header fields that describe it, ranges from the identity form, and the entity-tag paths.

#include "http/asset_form.hpp"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "http/static_files.hpp"
#include "support/layers.hpp"

namespace vemra::http {
namespace {

using beast::field;
using beast::status;
using beast::verb;

// Stand-ins for the build's compressed forms: which one was sent is all these tests look at.
constexpr std::string_view kScript = "0123456789abcdefghij";
// The three entries differ in which compressed forms they carry: the script has gzip and Brotli,
// the style sheet gzip alone, the image none. The tests below rely on that, so a form added to the
// last two would change what they expect.
constexpr std::array<EmbeddedFile, 3> kFiles = {{
    {"assets/index-h4sh.js", kScript, "GZIP-FORM", "BR-FORM"},
    {"assets/index-h4sh.css", "body{}", "GZIP-CSS"},
    {"assets/logo-h4sh.png", "png"},
}};

// Built on the first call and shared by every request of these tests; nothing here changes it.
const AssetTree& tree() {
  static const AssetTree t(kFiles);
  return t;
}

using Headers = std::vector<std::pair<field, std::string_view>>;

// Builds the request by hand, with no parser or socket, so the path and the header values reach
// the file server exactly as a test gives them. The path is copied into the message's target
// before it is moved into the request. A field named twice in the list keeps only its last value,
// because set replaces.
Response serve(std::string path, const Headers& headers = {}, verb method = verb::get) {
  Request request;
  request.message.method(method);
  request.message.target(path);
  for (const auto& [name, value] : headers) request.message.set(name, value);
  request.path = std::move(path);
  Response response;
  response.set(field::vary, "Origin");  // as the cross-origin layer leaves it
  serveStaticFile(tree(), request, response);
  return response;
}

TEST(ContentCoding, AcceptEncodingPicksTheBestOfferedCoding) {
  const struct {
    std::string_view header;
    bool gzip, brotli;
    ContentCoding expected;
  } cases[] = {
      {"", true, true, ContentCoding::Identity},
      {"br, gzip", true, true, ContentCoding::Brotli},
      {"gzip, deflate, br, zstd", true, true, ContentCoding::Brotli},
      {"br, gzip", true, false, ContentCoding::Gzip},
      {"GZIP", true, true, ContentCoding::Gzip},
      {"x-gzip", true, true, ContentCoding::Gzip},
      {"br;q=0.5, gzip", true, true, ContentCoding::Gzip},
      {"br;q=0, gzip;q=0", true, true, ContentCoding::Identity},
      {"br;q=0", true, true, ContentCoding::Identity},
      {"*", true, true, ContentCoding::Brotli},
      {"*;q=0.1, gzip;q=0.2", true, true, ContentCoding::Gzip},
      {"*, br;q=0", true, true, ContentCoding::Gzip},
      {"gzip ; q=0.001", true, true, ContentCoding::Gzip},
      {"identity, deflate", true, true, ContentCoding::Identity},
      // A malformed quality drops its member, not the header.
      {"br;q=2, gzip", true, true, ContentCoding::Gzip},
      {"br;q=0.1234, gzip;q=abc", true, true, ContentCoding::Identity},
      {"br, gzip", false, false, ContentCoding::Identity},
  };
  for (const auto& c : cases) {
    // The two flags say which forms the file has, so a coding the client prefers is passed over
    // when its flag is false.
    EXPECT_EQ(chooseCoding(c.header, c.gzip, c.brotli), c.expected) << c.header;
  }
}

TEST(AssetForms, CompressedWhenAskedWithVaryAndATagPerForm) {
  const struct {
    std::string_view acceptEncoding;
    std::string_view body, encoding, etag;
  } cases[] = {
      {"", kScript, "", "\"index-h4sh\""},
      {"gzip", "GZIP-FORM", "gzip", "\"index-h4sh-gzip\""},
      {"br, gzip", "BR-FORM", "br", "\"index-h4sh-br\""},
  };
  for (const auto& c : cases) {
    const Response r = serve("/assets/index-h4sh.js", {{field::accept_encoding, c.acceptEncoding}});
    EXPECT_EQ(r.result(), status::ok) << c.acceptEncoding;
    EXPECT_EQ(r.body(), c.body) << c.acceptEncoding;
    // Reading an absent field gives an empty string, which is what the identity row expects.
    EXPECT_EQ(r[field::content_encoding], c.encoding) << c.acceptEncoding;
    EXPECT_EQ(r[field::etag], c.etag) << c.acceptEncoding;
    // The coding is appended to the value that serve() put there beforehand; replacing it would
    // lose "Origin".
    EXPECT_EQ(r[field::vary], "Origin, Accept-Encoding") << c.acceptEncoding;
    // The lifetime is 365 * 24 * 3600 seconds, one year, and is the same for each form.
    EXPECT_EQ(r[field::cache_control], "public, max-age=31536000, immutable");
    EXPECT_EQ(r[field::content_type], "text/javascript; charset=utf-8");
  }
  // Only the forms the build made are offered; a file with none does not vary.
  EXPECT_EQ(serve("/assets/index-h4sh.css", {{field::accept_encoding, "br"}}).body(), "body{}");
  const Response png = serve("/assets/logo-h4sh.png", {{field::accept_encoding, "br, gzip"}});
  EXPECT_EQ(png.body(), "png");
  EXPECT_EQ(png[field::vary], "Origin");
}

// A range counts bytes of the uncompressed script, so asking for one sets compression aside even
// when the client accepts it. Both ends are included: 0-9 is ten bytes out of 20.
TEST(AssetForms, RangesComeFromTheIdentityForm) {
  const Headers compressible = {{field::accept_encoding, "br, gzip"}, {field::range, "bytes=0-9"}};
  const Response r = serve("/assets/index-h4sh.js", compressible);
  EXPECT_EQ(r.result(), status::partial_content);
  EXPECT_EQ(r.body(), kScript.substr(0, 10));
  EXPECT_EQ(r[field::content_range], "bytes 0-9/20");
  // Looked up with find, which tells an absent field from an empty one.
  EXPECT_EQ(r.find(field::content_encoding), r.end());
  // Still announced although this reply is not compressed, since the same path can give a
  // compressed reply to another request.
  EXPECT_EQ(r[field::vary], "Origin, Accept-Encoding");
  EXPECT_EQ(r[field::etag], "\"index-h4sh\"");

  // If-Range naming the identity form keeps the range; any other tag gets the whole file, which
  // may then be compressed.
  Headers matching = compressible;
  matching.emplace_back(field::if_range, "\"index-h4sh\"");
  EXPECT_EQ(serve("/assets/index-h4sh.js", matching).result(), status::partial_content);
  Headers other = compressible;
  // This tag belongs to a form the client would accept, yet it does not name the identity form, so
  // the range is dropped and Accept-Encoding picks the body again.
  other.emplace_back(field::if_range, "\"index-h4sh-br\"");
  const Response whole = serve("/assets/index-h4sh.js", other);
  EXPECT_EQ(whole.result(), status::ok);
  EXPECT_EQ(whole.body(), "BR-FORM");
}

// Tags are compared with that of the form the request would get, which is the identity one unless
// Accept-Encoding says otherwise. If-None-Match ignores the weak mark W/, while If-Match needs a
// strong tag and so fails on the same value. A matching If-None-Match gives 304 to GET and HEAD
// but 412 to POST.
TEST(AssetForms, EntityTagConditions) {
  const struct {
    Headers headers;
    verb method;
    status expected;
  } cases[] = {
      {{{field::if_none_match, "\"index-h4sh\""}}, verb::get, status::not_modified},
      {{{field::if_none_match, "W/\"index-h4sh\""}}, verb::head, status::not_modified},
      {{{field::if_none_match, "\"old\", \"index-h4sh-br\""}, {field::accept_encoding, "br"}},
       verb::get,
       status::not_modified},
      // The tag of another form is another representation.
      {{{field::if_none_match, "\"index-h4sh-br\""}}, verb::get, status::ok},
      {{{field::if_none_match, "\"index-h4sh\""}}, verb::post, status::precondition_failed},
      {{{field::if_match, "\"index-h4sh\""}}, verb::get, status::ok},
      {{{field::if_match, "W/\"index-h4sh\""}}, verb::get, status::precondition_failed},
  };
  for (const auto& c : cases) {
    const Response r = serve("/assets/index-h4sh.js", c.headers, c.method);
    // The first header's value labels a failing row, so each row needs at least one header.
    EXPECT_EQ(r.result(), c.expected) << c.headers.front().second;
    if (c.expected != status::not_modified) continue;
    EXPECT_TRUE(r.body().empty());
    EXPECT_EQ(r.find(field::content_encoding), r.end());
    EXPECT_EQ(r.find(field::content_type), r.end());
    // Checked only for presence, because the rows that reach this point match tags of different
    // forms.
    EXPECT_FALSE(r[field::etag].empty());
    EXPECT_EQ(r[field::cache_control], "public, max-age=31536000, immutable");
    EXPECT_EQ(r[field::vary], "Origin, Accept-Encoding");
  }
}

}  // namespace
}  // namespace vemra::http
