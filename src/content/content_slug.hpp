#pragma once
// Slugs made for new articles from their titles, and the slugs no article may take. Pure
// functions.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
// with no ASCII letter or digit left (one in another script, say) gives "article-" and eight hex
// digits of its digest, so that such titles do not all share one slug; a blank one "article".
std::string slugFromTitle(std::string_view title);

// A slug that ends in a number: "base-n" with n from 2, written without leading zeros.
struct NumberedSlug {
  std::string_view base;
  std::uint64_t number;
};
std::optional<NumberedSlug> numberedSlug(std::string_view slug);

// `base` when it is not taken, else the first of base-n, for n from 2 and past `lastNumber`, that
// is not; the base is cut so that the suffix fits the slug rule. `base` must be a valid slug.
// `lastNumber`: the highest number the base is known to have been given, so that numbering a
// title given many times costs a step or two instead of one per earlier copy.
std::string freeSlug(std::string_view base, const std::function<bool(std::string_view)>& taken,
                     std::uint64_t lastNumber = 0);

}  // namespace vemra::content
