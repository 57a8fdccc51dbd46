#include "http/byte_ranges.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "http/http_space.hpp"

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

std::vector<ByteRange> mergeByteRanges(std::vector<ByteRange> ranges) {
  std::vector<ByteRange> merged = ranges;
  std::sort(merged.begin(), merged.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
  std::size_t kept = 0;
  for (std::size_t i = 1; i < merged.size(); ++i) {
    ByteRange& last = merged[kept];
    const ByteRange& next = merged[i];
    if (next.start <= last.start + last.length) {
      last.length = std::max(last.length, next.start + next.length - last.start);
    } else {
      merged[++kept] = next;
    }
  }
  if (!merged.empty()) merged.resize(kept + 1);
  return merged.size() == ranges.size() ? ranges : merged;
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

namespace {

std::size_t decimalDigits(std::uint64_t n) {
  std::size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

std::uint64_t multipartLength(std::span<const ByteRange> ranges, std::uint64_t size,
                              std::string_view contentType, std::size_t boundaryLength) {
  // Each part: "\r\n" (but the first), "--", the boundary, "\r\nContent-Range: bytes ", the
  // range's three numbers with "-" and "/", "\r\nContent-Type: ", the type, "\r\n\r\n" and
  // the bytes. At the end: "\r\n--", the boundary, "--\r\n".
  constexpr std::size_t partFraming = 2 + 2 + 23 + 2 + 16 + 4;
  std::uint64_t total = boundaryLength + 8;
  for (const ByteRange& range : ranges) {
    total += partFraming + boundaryLength + contentType.size() + decimalDigits(range.start) +
             decimalDigits(range.start + range.length - 1) + decimalDigits(size) + range.length;
  }
  return ranges.empty() ? total : total - 2;
}

std::string multipartByteRanges(std::string_view data, std::span<const ByteRange> ranges,
                                std::string_view contentType, std::string_view boundary) {
  std::string out;
  // Sized up front so that the body is built in one allocation.
  out.reserve(multipartLength(ranges, data.size(), contentType, boundary.size()));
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
