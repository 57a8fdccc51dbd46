/*
 * Accepts image uploads and serves the stored images back. uploadMedia checks method, identity,
 * framing, size and image type in that order, then names the image from its bytes and puts it in
 * the store; each refusal writes its reply and returns at once. serveMedia takes that name back
 * out of the path and lets the name alone decide the media type. Both borrow the store by
 * reference and keep no state of their own.
 */
#include "web/media_endpoints.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/field.hpp>
#include <string>

#include "base/log.hpp"
#include "content/image_probe.hpp"
#include "http/static_files.hpp"
#include "web/error_replies.hpp"
#include "web/form_part.hpp"
#include "web/json_reply.hpp"

namespace vemra::web {
namespace {

namespace beast = boost::beast::http;

constexpr std::string_view kMediaPath = "/media/";

std::string_view mediaTypeOnly(std::string_view type) {
  // Without a ';' find gives npos and the whole value stays; "image/png ; q=1" becomes "image/png"
  // once the blank is trimmed.
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return type;
}

// The upload's declared type and bytes: the body itself, or its first form part; none (answered)
// for a form whose framing is broken.
std::optional<FormPart> uploadOf(Exchange& x) {
  const std::string_view declared = x.request.header("Content-Type");
  const std::string_view body = x.request.message.body();
  const auto boundary = formBoundary(declared);
  if (!boundary) return FormPart{mediaTypeOnly(declared), body};
  auto part = firstFormPart(body, *boundary);
  if (!part) {
    jsonError(x.response, 400, "invalid multipart body");
    return std::nullopt;
  }
  part->type = mediaTypeOnly(part->type);
  return part;
}

}  // namespace

void uploadMedia(Exchange& x, store::MediaStore& media, std::size_t maxBytes) {
  http::Response& w = x.response;
  if (x.method() != "POST") return methodNotAllowed(w);
  const auth::Identity& who = x.identity();
  if (!who.ok) return refuseUnidentified(w, who);
  const auto upload = uploadOf(x);
  if (!upload) return;
  // Measures the image alone, without the form's delimiters and part header around it.
  if (upload->bytes.size() > maxBytes) return jsonError(w, 413, "request body too large");
  const auto facts = content::probeImage(upload->bytes);
  if (!facts && facts.error() == content::ProbeFailure::Unsupported) {
    return jsonError(w, 415, "unsupported media type");
  }
  // facts is set only when probing succeeded, so a malformed image falls through to the 400 below,
  // while PNG bytes declared as image/jpeg answer 415.
  if (facts && !boost::beast::iequals(upload->type, content::mediaTypeOf(facts->kind))) {
    return jsonError(w, 415, "unsupported media type");
  }
  if (!facts) return jsonError(w, 400, "invalid image");
  const auto name = store::mediaNameOf(upload->bytes, facts->kind);
  // A naming failure is carried over as an error of the same shape, so one branch below handles
  // both.
  const auto kept = name ? media.put(*name, upload->bytes) : std::unexpected(name.error());
  if (!kept) {
    logLine("VEMRA media upload failed: " + kept.error().message);
    return jsonError(w, 500, "media storage failed");
  }
  if (*kept == store::MediaPut::Full) return jsonError(w, 507, "media storage full");
  // Any other outcome skips the log line but still answers 201 with the address.
  if (*kept == store::MediaPut::Stored) {
    logLine("VEMRA media stored: " + *name + " by " + who.username);
  }
  jsonWrite(w, 201, [&](json::Writer& j) {
    j.beginObject();
    j.key("url");
    j.string(std::string(kMediaPath) + *name);
    j.key("width");
    j.unsignedInteger(facts->width);
    j.key("height");
    j.unsignedInteger(facts->height);
    j.key("bytes");
    j.unsignedInteger(upload->bytes.size());
    j.endObject();
  });
}

void serveMedia(Exchange& x, store::MediaStore& media) {
  http::Response& w = x.response;
  if (x.method() != "GET" && x.method() != "HEAD") return methodNotAllowed(w);
  // The path must start with "/media/": substr throws std::out_of_range on one shorter than these
  // 7 characters.
  const std::string name = x.request.path.substr(kMediaPath.size());
  const auto kind = store::mediaNameKind(name);
  if (!kind) return notFound(w);
  const auto kept = media.get(name);
  if (!kept) {
    logLine("VEMRA media read failed: " + kept.error().message);
    return jsonError(w, 503, "media unavailable");
  }
  // A null result is an absent image, 404; a failed read above is 503, since the image may exist.
  if (!*kept) return notFound(w);
  w.set(beast::field::content_type, content::mediaTypeOf(*kind));
  w.set(beast::field::cache_control, "public, max-age=31536000, immutable");
  w.set("X-Content-Type-Options", "nosniff");
  // The name is the digest of the bytes: the tag of the only bytes it can ever have.
  http::serveStoredBytes(x.request, w, ***kept, "\"" + name.substr(0, 64) + "\"");
}

}  // namespace vemra::web
