/*
 * Turns a copy of a store into the text of a site document and back. Encoding lets the content
 * file's encoder write the whole document and then puts the format members in front. Decoding
 * checks the format on the parsed JSON first, has the content file's decoder read the same text,
 * and checks the slugs last. Either way the first error ends the work, and only values are
 * returned: no store is touched.
 */
#include "transfer/site_document.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "json/json_reader.hpp"

namespace vemra::transfer {
namespace {

constexpr std::array<std::string_view, 2> kFormatKeys{"format", "formatVersion"};

Status checkFormat(const json::Value& document) {
  std::string format;
  std::uint64_t version = 0;
  // Tells a version that cannot be read from a missing one, which stays 0 and is reported as
  // version 0. Both members are gathered before either is judged, so their order in the document
  // does not matter.
  bool versionRead = true;
  if (document.kind == json::Kind::Object) {
    // A format that is not a string stays empty and is refused below.
    json::forEachField(document, kFormatKeys, [&](std::size_t key, const json::Value& v) {
      if (key == 0) {
        json::readString(v, format);
      } else {
        versionRead = json::readUnsigned(v, version);
      }
      return true;
    });
  }
  if (format != kSiteFormat) {
    return fail(ErrorKind::BadInput,
                "not a site document (no \"format\": \"" + std::string(kSiteFormat) + "\")");
  }
  if (!versionRead || version != kSiteFormatVersion) {
    return fail(ErrorKind::BadInput,
                "site document format version " +
                    (versionRead ? std::to_string(version) : std::string("unreadable")) +
                    " is not supported (this build reads " + std::to_string(kSiteFormatVersion) +
                    ")");
  }
  return {};
}

// Every article reachable by its own slug.
Status checkSlugs(const std::vector<content::Content>& articles) {
  // Views of the articles' own slugs, so the articles must stay unchanged while this set is in
  // use.
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < articles.size(); ++i) {
    const std::string& slug = articles[i].slug;
    const std::string where = "article " + std::to_string(i + 1) + ": ";
    if (!content::validSlug(slug)) {
      return fail(ErrorKind::BadInput, where + "slug \"" + slug + "\" is not a valid slug");
    }
    if (!seen.insert(slug).second) {
      return fail(ErrorKind::BadInput, where + "slug \"" + slug + "\" is given twice");
    }
  }
  return {};
}

}  // namespace

Result<std::string> encodeSiteDocument(const store::StoreCopy& copy) {
  std::vector<content::Content> articles;
  articles.reserve(copy.state->items().size());
  // The items are shared with the store's state, so copies are sorted instead.
  for (const auto& item : copy.state->items()) articles.push_back(*item);
  // In the order of their ids, which a reader gives by position: read back, every article keeps
  // its place, ties of store order included.
  std::sort(articles.begin(), articles.end(),
            [](const content::Content& a, const content::Content& b) { return a.id < b.id; });
  std::string file;
  if (!content::encodeContentFile(file, copy.state->tables().categories, articles, copy.history)) {
    return fail("a time of the site cannot be written");
  }
  // The content file's document opens with "{" and a line feed; the format members go first.
  constexpr std::string_view kOpening = "{\n";
  std::string document(kOpening);
  document += "  \"format\": \"" + std::string(kSiteFormat) +
              "\",\n  \"formatVersion\": " + std::to_string(kSiteFormatVersion) + ",\n";
  // Skips the two opening characters already in `document`. The format members end in a comma, so
  // the file's first member has to follow directly.
  document.append(file, kOpening.size());
  return document;
}

Result<content::StoredFile> decodeSiteDocument(std::string_view text) {
  const auto document = json::parseDocument(text);
  if (!document) return std::unexpected(document.error());
  // Comes before the full reading, so that a document of another version is refused for its
  // version and not for some member this build cannot read.
  if (auto format = checkFormat(*document); !format) return std::unexpected(format.error());
  auto stored = content::decodeContentFile(text);
  if (!stored) return std::unexpected(stored.error());
  if (auto slugs = checkSlugs(stored->articles); !slugs) return std::unexpected(slugs.error());
  return stored;
}

}  // namespace vemra::transfer
