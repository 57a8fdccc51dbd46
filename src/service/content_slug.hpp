#pragma once
// Slugs made for new articles from their titles. Pure functions.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vemra {

// The title as a slug: accents folded and letters lower-cased, runs of ASCII letters and digits
// joined by single hyphens, everything else a separator, cut to the slug rule's length. A title
// with no ASCII letter or digit left (one in another script, say) gives "article", so that every
// title makes a slug.
std::string slugFromTitle(std::string_view title);

// `base` when it is not taken, else the first of base-2, base-3, ... that is not; the base is cut
// so that the suffix fits the slug rule. `base` must be a valid slug.
std::string freeSlug(std::string_view base, const std::function<bool(std::string_view)>& taken);

}  // namespace vemra
