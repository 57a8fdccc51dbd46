#include "http/static_files.hpp"

#include <boost/beast/core/string.hpp>
#include <numeric>

#include "base/secrets.hpp"
#include "http/asset_form.hpp"
#include "http/byte_ranges.hpp"
#include "http/preconditions.hpp"
#include "http/url_text.hpp"

namespace vemra::http {
namespace {

using beast::field;
using beast::status;

// By the extension of the name's last element, compared without regard to letter case.
std::string_view contentTypeFor(std::string_view name) {
  struct Type {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Type types[] = {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".gif", "image/gif"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".ico", "image/x-icon"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".xml", "text/xml; charset=utf-8"},
  };
  const std::string_view base = name.substr(name.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view extension = base.substr(dot);
    for (const Type& t : types) {
      if (boost::beast::iequals(extension, t.extension)) return t.type;
    }
  }
  return "application/octet-stream";
}

void plainError(Response& response, status code, std::string_view message) {
  response.result(code);
  response.set(field::content_type, "text/plain; charset=utf-8");
  response.set("X-Content-Type-Options", "nosniff");
  response.erase(field::content_length);
  response.body().assign(message);
  response.body() += '\n';
}

// A reply to ranges never grows much beyond the file: a short request for many small ranges
// would otherwise make a reply many times the file's size. At most this many parts, and a
// multipart reply at most twice the file; past either the whole file is sent.
constexpr std::size_t kMostRangeParts = 16;

constexpr std::size_t kBoundaryLength = 60;

// 60 random hexadecimal digits. Should the kernel's source fail, the boundary is still valid;
// it only becomes likelier to occur inside the file.
std::string randomBoundary() {
  unsigned char bytes[kBoundaryLength / 2] = {};
  static_cast<void>(secureRandom(bytes));
  constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof bytes);
  for (const unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

void sendRanges(const Request& request, Response& response, std::string_view data,
                bool honourRange) {
  std::vector<ByteRange> ranges;
  if (honourRange) {
    auto parsed = parseByteRanges(request.message[field::range], data.size());
    if (!parsed) {
      const bool outside = parsed.error() == RangeError::NoOverlap;
      if (outside) response.set(field::content_range, "bytes */" + std::to_string(data.size()));
      plainError(response, status::range_not_satisfiable,
                 outside ? "invalid range: failed to overlap" : "invalid range");
      return;
    }
    ranges = std::move(*parsed);
  }
  // Overlapping ranges that together ask for more than the file get the whole file instead.
  const std::uint64_t total =
      std::accumulate(ranges.begin(), ranges.end(), std::uint64_t{0},
                      [](std::uint64_t sum, const ByteRange& r) { return sum + r.length; });
  if (total > data.size()) ranges.clear();
  ranges = mergeByteRanges(std::move(ranges));
  if (ranges.size() > kMostRangeParts) ranges.clear();

  response.set(field::accept_ranges, "bytes");
  if (ranges.empty()) {
    response.result(status::ok);
    response.body().assign(data);
  } else if (ranges.size() == 1) {
    response.result(status::partial_content);
    response.set(field::content_range, contentRange(ranges.front(), data.size()));
    response.body().assign(data.substr(ranges.front().start, ranges.front().length));
  } else {
    const std::string_view type = response[field::content_type];
    if (multipartLength(ranges, data.size(), type, kBoundaryLength) > 2 * data.size()) {
      response.result(status::ok);
      response.body().assign(data);
      return;
    }
    const std::string boundary = randomBoundary();
    response.result(status::partial_content);
    response.body() = multipartByteRanges(data, ranges, type, boundary);
    response.set(field::content_type, "multipart/byteranges; boundary=" + boundary);
  }
}

// 304 or 412 when the request's conditionals say so against etag: true when so answered.
bool answeredByPreconditions(const Request& request, Response& response, std::string_view etag) {
  switch (checkPreconditions(request.message, etag)) {
    case Precondition::NotModified:
      response.result(status::not_modified);
      response.erase(field::content_type);
      response.erase(field::content_length);
      response.erase(field::content_encoding);
      response.body().clear();
      return true;
    case Precondition::Failed:
      response.result(status::precondition_failed);
      response.body().clear();
      return true;
    case Precondition::Proceed:
      break;
  }
  return false;
}

void serveFile(const Request& request, Response& response, std::string_view name,
               const AssetTree::Forms& forms) {
  const AssetForm form = chooseAssetForm(request, name, forms);
  describeAssetForm(form, response);
  if (answeredByPreconditions(request, response, form.etag)) return;
  // A content type set earlier is kept.
  if (response.find(field::content_type) == response.end()) {
    response.set(field::content_type, contentTypeFor(name));
  }
  if (form.coding != ContentCoding::Identity) {
    response.set(field::content_encoding, codingName(form.coding));
  }
  sendRanges(request, response, form.bytes, form.honourRange);
}

}  // namespace

void serveStaticFile(const AssetTree& tree, const Request& request, Response& response) {
  const std::string_view path = request.path;
  if (path.ends_with("/index.html")) return movedPermanently(request, response, "./");
  const std::string_view name = path.starts_with('/') ? path.substr(1) : path;
  // The root folder is served by its index document; no folder is ever listed. Any other folder
  // named with a trailing slash is a malformed name and opens nothing.
  const std::string_view file = name.empty() ? std::string_view("index.html") : name;
  if (const auto forms = tree.readForms(file)) return serveFile(request, response, file, *forms);
  if (!name.empty() && tree.open(name) == AssetTree::Entry::Folder) {
    return movedPermanently(request, response, std::string(name.substr(name.rfind('/') + 1)) + "/");
  }
  plainError(response, status::not_found, "404 page not found");
}

void serveStoredBytes(const Request& request, Response& response, std::string_view bytes,
                      std::string_view etag) {
  response.set(field::etag, etag);
  if (answeredByPreconditions(request, response, etag)) return;
  sendRanges(request, response, bytes, true);
}

}  // namespace vemra::http
