#pragma once
// An article as the database keeps it: its content-file form as one compact JSON text, written
// and read by the content file's own encoder and reader, so every field, time offset and badge
// list comes back byte for byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "content/content.hpp"

namespace vemra::pg {

// Empty when a time of the article cannot be written.
std::string encodeRecord(const content::Content& c);
// The article of a record, numbered `id`. Fails naming the article when the text does not read.
Result<content::Content> decodeRecord(std::string_view record, std::uint64_t id);

}  // namespace vemra::pg
