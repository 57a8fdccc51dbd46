#pragma once
// Which form of an embedded file a request gets, and the header fields that describe it. A file
// with compressed forms is sent compressed when Accept-Encoding allows, except to a range request,
// which is always served from the identity form so that byte offsets mean the same to every
// client. Files directly in "assets/" carry a content hash in their name (the front end's build
// names them so), so they are cacheable forever and tagged by that name.

#include <string>
#include <string_view>

#include "http/asset_tree.hpp"
#include "http/content_coding.hpp"
#include "http/http_types.hpp"

namespace vemra::http {

struct AssetForm {
  std::string_view bytes;
  ContentCoding coding = ContentCoding::Identity;
  // The quoted strong entity tag of this form; empty for a file without a hashed name.
  std::string etag;
  // Whether the request's Range is to be honoured (never for a compressed form).
  bool honourRange = false;
  // Whether the file has compressed forms, so that caches must key on Accept-Encoding.
  bool varies = false;
};

AssetForm chooseAssetForm(const Request& request, std::string_view name,
                          const AssetTree::Forms& forms);

// Vary, and for hashed names Cache-Control and ETag: the fields that a 200, 206 and 304 share.
void describeAssetForm(const AssetForm& form, Response& response);

}  // namespace vemra::http
