#pragma once
// Byte ranges of a file as a client asks for them in a "Range" header, and the replies that
// carry them: the "Content-Range" value and the multipart/byteranges body. Pure functions.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::http {

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;  // never 0
};

enum class RangeError {
  Malformed,  // not "bytes=" and a list of "a-b", "a-" and "-n"
  NoOverlap,  // well formed, but no range selects any byte of the file
};

// The ranges of `header` within a file of `size` bytes, in the order asked, clipped to the file;
// ranges that select no byte are dropped. An empty header, or one listing no range at all
// ("bytes="), gives no ranges.
std::expected<std::vector<ByteRange>, RangeError> parseByteRanges(std::string_view header,
                                                                  std::uint64_t size);

// The same bytes in as few ranges as possible: overlapping and adjacent ranges merged. Merged
// ranges come in file order; when nothing merges, the order asked is kept.
std::vector<ByteRange> mergeByteRanges(std::vector<ByteRange> ranges);

// "bytes <first>-<last>/<size>".
std::string contentRange(ByteRange range, std::uint64_t size);

// The exact length of the multipart/byteranges body below, for ranges of a file of `size` bytes.
std::uint64_t multipartLength(std::span<const ByteRange> ranges, std::uint64_t size,
                              std::string_view contentType, std::size_t boundaryLength);

// The multipart/byteranges body of `ranges` of `data`, each part labelled with `contentType` and
// its Content-Range, framed by `boundary`.
std::string multipartByteRanges(std::string_view data, std::span<const ByteRange> ranges,
                                std::string_view contentType, std::string_view boundary);

}  // namespace vemra::http
