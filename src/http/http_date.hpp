#pragma once
// The Date header's text: IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"), always in English and
// GMT whatever the locale and TZ.

#include <cstddef>
#include <ctime>
#include <optional>
#include <string_view>

namespace vemra::http {

inline constexpr std::size_t kHttpDateLength = 29;

// Writes the IMF-fixdate of `unixSeconds` into out, NUL-terminated.
void formatHttpDate(std::time_t unixSeconds, char (&out)[kHttpDateLength + 1]);

// The instant an IMF-fixdate names (as in If-Modified-Since), or nothing when the text is not one.
std::optional<std::time_t> parseHttpDate(std::string_view text);

// The current time's IMF-fixdate. The text is formatted once per second per thread; the view is
// valid on the calling thread until its next call.
std::string_view currentHttpDate();

}  // namespace vemra::http
