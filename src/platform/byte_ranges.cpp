#include "platform/byte_ranges.hpp"

#include <charconv>
#include <limits>

#include "platform/http_space.hpp"

namespace vemra::http {
namespace {

// A decimal number of digits only that fits a signed 64-bit offset.
bool parseOffset(std::string_view s, std::uint64_t& out) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && end == s.data() + s.size() &&
         out <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
}

// "--<boundary>\r\nContent-Range: ...\r\nContent-Type: ...\r\n\r\n", the first part without the
// CRLF that ends the previous part's bytes.
void appendPartHeader(std::string& out, bool first, std::string_view boundary, ByteRange range,
                      std::uint64_t size, std::string_view contentType) {
  if (!first) out += "\r\n";
  out += "--";
  out += boundary;
  out += "\r\nContent-Range: ";
  out += contentRange(range, size);
  out += "\r\nContent-Type: ";
  out += contentType;
  out += "\r\n\r\n";
}

}  // namespace

std::expected<std::vector<ByteRange>, RangeError> parseByteRanges(std::string_view header,
                                                                  std::uint64_t size) {
  std::vector<ByteRange> ranges;
  if (header.empty()) return ranges;
  constexpr std::string_view unit = "bytes=";
  if (!header.starts_with(unit)) return std::unexpected(RangeError::Malformed);
  header.remove_prefix(unit.size());
  bool outside = false;
  for (std::size_t pos = 0; pos <= header.size();) {
    const std::size_t comma = std::min(header.find(',', pos), header.size());
    const std::string_view part = trimHttpSpace(header.substr(pos, comma - pos));
    pos = comma + 1;
    if (part.empty()) continue;
    const std::size_t dash = part.find('-');
    if (dash == std::string_view::npos) return std::unexpected(RangeError::Malformed);
    const std::string_view first = trimHttpSpace(part.substr(0, dash));
    const std::string_view last = trimHttpSpace(part.substr(dash + 1));
    ByteRange range;
    if (first.empty()) {
      // "-n": the last n bytes, or the whole file when it is shorter.
      std::uint64_t n = 0;
      if (!parseOffset(last, n)) return std::unexpected(RangeError::Malformed);
      range.start = size - std::min(n, size);
      range.length = size - range.start;
    } else {
      std::uint64_t start = 0;
      if (!parseOffset(first, start)) return std::unexpected(RangeError::Malformed);
      // A range that begins past the end is not satisfiable, whatever its end says.
      if (start >= size) {
        outside = true;
        continue;
      }
      std::uint64_t end = size - 1;
      if (!last.empty() && (!parseOffset(last, end) || end < start)) {
        return std::unexpected(RangeError::Malformed);
      }
      range.start = start;
      range.length = std::min(end, size - 1) - start + 1;
    }
    // "-0", or any suffix of an empty file, selects nothing: no Content-Range can describe it.
    if (range.length == 0) {
      outside = true;
      continue;
    }
    ranges.push_back(range);
  }
  if (outside && ranges.empty()) return std::unexpected(RangeError::NoOverlap);
  return ranges;
}

std::string contentRange(ByteRange range, std::uint64_t size) {
  std::string out = "bytes ";
  out += std::to_string(range.start);
  out += '-';
  out += std::to_string(range.start + range.length - 1);
  out += '/';
  out += std::to_string(size);
  return out;
}

std::string multipartByteRanges(std::string_view data, std::span<const ByteRange> ranges,
                                std::string_view contentType, std::string_view boundary) {
  // Sized up front so that the body is built in one allocation.
  // Per part: CRLFs, dashes and the two header names (41 bytes), and at most 68 bytes of
  // Content-Range value.
  constexpr std::size_t partFraming = 41 + 68;
  std::size_t total = boundary.size() + 8;
  for (const ByteRange& range : ranges) {
    total += partFraming + boundary.size() + contentType.size() + range.length;
  }
  std::string out;
  out.reserve(total);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    appendPartHeader(out, i == 0, boundary, ranges[i], data.size(), contentType);
    out += data.substr(ranges[i].start, ranges[i].length);
  }
  out += "\r\n--";
  out += boundary;
  out += "--\r\n";
  return out;
}

}  // namespace vemra::http
