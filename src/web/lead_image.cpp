/*
 * Finds and rewrites image addresses in rendered article HTML by plain string search, not by
 * parsing. leadImage undoes the escaping of each src it examines, stops at the first usable
 * address and asks MediaSizes for the dimensions of an image under /media/. MediaSizes shares one
 * mutex-guarded map between callers and turns to the media store on a miss.
 */
#include "web/lead_image.hpp"

#include <array>

#include "content/image_probe.hpp"
#include "web/markup_text.hpp"

namespace vemra::web {
namespace {

constexpr std::string_view kMediaPath = "/media/";

// The attribute value as text: the renderer writes & < > " as character references.
std::string unescapedAttribute(std::string_view value) {
  constexpr std::array<std::pair<std::string_view, char>, 5> kReferences{
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
  std::string out;
  // One pass, left to right, without rescanning the output: "&amp;lt;" gives "&lt;", not "<".
  while (!value.empty()) {
    bool replaced = false;
    for (const auto& [reference, c] : kReferences) {
      if (value.starts_with(reference)) {
        out += c;
        value.remove_prefix(reference.size());
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out += value.front();
      value.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> MediaSizes::of(const std::string& name) {
  {
    // Held only for the lookup, so a slow store read blocks no other caller; two callers may then
    // read the same image, and emplace keeps the first size.
    const std::scoped_lock lock(mutex_);
    if (const auto found = sizes_.find(name); found != sizes_.end()) return found->second;
  }
  if (!store::mediaNameKind(name)) return std::nullopt;
  const auto kept = media_->get(name);
  if (!kept || !*kept) return std::nullopt;
  const auto facts = content::probeImage(***kept);
  if (!facts) return std::nullopt;
  const std::pair size{facts->width, facts->height};
  const std::scoped_lock lock(mutex_);
  if (sizes_.size() < kMostKept) sizes_.emplace(name, size);
  return size;
}

std::optional<LeadImage> leadImage(std::string_view bodyHtml, std::string_view base,
                                   MediaSizes& sizes) {
  constexpr std::string_view kImage = "<img src=\"";
  for (std::size_t at = bodyHtml.find(kImage); at != std::string_view::npos;
       at = bodyHtml.find(kImage, at + 1)) {
    const std::size_t start = at + kImage.size();
    const std::size_t end = bodyHtml.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string src = unescapedAttribute(bodyHtml.substr(start, end - start));
    if (src.starts_with("https://") || src.starts_with("http://")) return LeadImage{.url = src};
    // Skips relative addresses and "//host/x", which begins with a slash but names another host.
    if (!src.starts_with('/') || src.starts_with("//")) continue;
    LeadImage image{.url = std::string(base) + src};
    if (src.starts_with(kMediaPath)) {
      if (const auto size = sizes.of(src.substr(kMediaPath.size()))) {
        image.width = size->first;
        image.height = size->second;
      }
    }
    return image;
  }
  return std::nullopt;
}

std::string withAbsoluteImages(std::string_view bodyHtml, std::string_view base) {
  constexpr std::string_view kSiteImage = "<img src=\"/";
  std::string out;
  out.reserve(bodyHtml.size());
  for (std::size_t at = bodyHtml.find(kSiteImage); at != std::string_view::npos;
       at = bodyHtml.find(kSiteImage)) {
    // Index of the slash itself: for a tag at 0 the match is 11 characters long, so path is 10.
    // Cutting there leaves text that starts with "/", so the same tag cannot match again.
    const std::size_t path = at + kSiteImage.size() - 1;
    out += bodyHtml.substr(0, path);
    if (bodyHtml.substr(path, 2) != "//") appendMarkupEscaped(out, base);
    bodyHtml.remove_prefix(path);
  }
  out += bodyHtml;
  return out;
}

}  // namespace vemra::web
