#pragma once
// Slugs made for new articles from their titles, and the slugs no article may take. Pure
// functions.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vemra::content {

// The path segments below the article endpoint ("/api/content/{slug}") that other endpoints own:
// an article with one of them as its slug could not be read, edited or retired there, so none is
// ever made or accepted. The route table checks at compile time that these are exactly the
// segments it routes there.
inline constexpr std::array<std::string_view, 2> kReservedSlugs{"categories", "badges"};

constexpr bool isReservedSlug(std::string_view slug) {
  return std::find(kReservedSlugs.begin(), kReservedSlugs.end(), slug) != kReservedSlugs.end();
}

// The title as a slug: accents folded and letters lower-cased, runs of ASCII letters and digits
// joined by single hyphens, everything else a separator, cut to the slug rule's length. A title
// with no ASCII letter or digit left (one in another script, say) gives "article", so that every
// title makes a slug.
std::string slugFromTitle(std::string_view title);

// `base` when it is not taken, else the first of base-2, base-3, ... that is not; the base is cut
// so that the suffix fits the slug rule. `base` must be a valid slug.
std::string freeSlug(std::string_view base, const std::function<bool(std::string_view)>& taken);

}  // namespace vemra::content
