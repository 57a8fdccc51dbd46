/*
 * Picks the bytes, coding and entity tag for one request, then writes the matching header fields.
 * The choice starts from the identity form and moves to a compressed one only when no range is
 * honoured. Tags come from the file name, so no content is hashed here.
 */
#include "http/asset_form.hpp"

#include <algorithm>

#include "http/preconditions.hpp"

namespace vemra::http {
namespace {

// The name's last element without its extension, for a file directly in "assets/" named
// "<name>-<hash>.<extension>" with characters that can stand in an entity tag as they are; empty
// otherwise.
std::string_view hashedStem(std::string_view name) {
  constexpr std::string_view folder = "assets/";
  if (!name.starts_with(folder)) return {};
  const std::string_view base = name.substr(folder.size());
  const bool plain = std::ranges::all_of(base, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
  // Only the last extension is cut: "assets/app-1a2b.js" gives "app-1a2b", while
  // "assets/app-1a2b.js.map" gives "app-1a2b.js".
  const std::string_view stem = base.substr(0, base.rfind('.'));
  // "<name>-<hash>", as the build writes them.
  if (!plain || stem.find('-') == std::string_view::npos) return {};
  return stem;
}

std::string entityTag(std::string_view stem, ContentCoding coding) {
  if (stem.empty()) return {};
  std::string tag = "\"";
  tag += stem;
  // The coding joins the tag because a strong tag must differ wherever the bytes differ; the
  // identity form keeps the bare stem.
  if (coding != ContentCoding::Identity) {
    tag += '-';
    tag += codingName(coding);
  }
  tag += '"';
  return tag;
}

}  // namespace

AssetForm chooseAssetForm(const Request& request, std::string_view name,
                          const AssetTree::Forms& forms) {
  const std::string_view stem = hashedStem(name);
  AssetForm form;
  form.bytes = forms.identity;
  form.etag = entityTag(stem, ContentCoding::Identity);
  form.varies = !forms.gzip.empty() || !forms.brotli.empty();
  // Needs the identity tag set above, since that is the form a range would be cut from.
  form.honourRange =
      !request.message[beast::field::range].empty() && rangeApplies(request.message, form.etag);
  if (!form.varies || form.honourRange) return form;

  form.coding = chooseCoding(request.message[beast::field::accept_encoding], !forms.gzip.empty(),
                             !forms.brotli.empty());
  if (form.coding == ContentCoding::Gzip) form.bytes = forms.gzip;
  if (form.coding == ContentCoding::Brotli) form.bytes = forms.brotli;
  if (form.coding != ContentCoding::Identity) form.etag = entityTag(stem, form.coding);
  return form;
}

void describeAssetForm(const AssetForm& form, Response& response) {
  // Set even when the identity form was chosen, or a cache could hand that answer to clients that
  // asked for another coding.
  if (form.varies) varyOnCoding(response);
  if (!form.etag.empty()) {
    response.set(beast::field::cache_control, "public, max-age=31536000, immutable");
    response.set(beast::field::etag, form.etag);
  }
}

}  // namespace vemra::http
