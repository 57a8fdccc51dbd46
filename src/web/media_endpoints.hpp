#pragma once
// The images of articles. POST /api/media by a signed-in author takes one PNG, JPEG, GIF or WebP,
// the request's body itself (its Content-Type the image's) or the first part of a
// multipart/form-data body, and answers 201 {"url":"/media/<sha256>.<ext>","width","height",
// "bytes"}; the same bytes give the same address and are kept once. Refusals: no identity 401;
// a type that is none of the four, or bytes that are not the type declared, 415 "unsupported
// media type"; a header cut short, lying or with a side over 12,000 px 400 "invalid image"; a
// body over the upload limit 413 (before it is read past the limit); the store's room spent 507
// "media storage full". GET /media/<name> answers the image, immutable and cached for a year,
// with its tag, conditionals and byte ranges; anything else under /media/ is 404.

#include <cstddef>

#include "store/media_store.hpp"
#include "web/exchange.hpp"

namespace vemra::web {

inline constexpr std::size_t kDefaultMediaMaxBytes = 10 * 1024 * 1024;
inline constexpr std::size_t kDefaultMediaMemoryBytes = 64 * 1024 * 1024;
// Room a multipart body needs around its image: the delimiters and the part's header.
inline constexpr std::size_t kFormFramingBytes = 16 * 1024;

void uploadMedia(Exchange& x, store::MediaStore& media, std::size_t maxBytes);
void serveMedia(Exchange& x, store::MediaStore& media);

}  // namespace vemra::web
