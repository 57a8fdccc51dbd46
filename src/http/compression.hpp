#pragma once
// One-shot compression into the two content codings the server sends: gzip (zlib) and Brotli.
// Pure functions, safe on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace vemra::http {

// The gzip member of data at zlib's level (1 fastest, 9 smallest); nothing when zlib fails.
std::optional<std::string> gzip(std::string_view data, int level);
// The Brotli stream of data at the given quality (0 fastest, 11 smallest); nothing on failure.
std::optional<std::string> brotli(std::string_view data, int quality);

// The form when it is smaller than data, otherwise the empty text: a form that does not pay is
// not sent.
std::string smallerOrEmpty(std::optional<std::string> form, std::string_view data);

}  // namespace vemra::http
