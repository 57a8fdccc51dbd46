/*
 * Compresses a whole body with one call to zlib or the Brotli encoder. Both functions size the
 * output for the worst case, let the library fill it and cut it to the bytes written;
 * smallerOrEmpty then decides whether the result is worth keeping.
 */
#include "http/compression.hpp"

#include <brotli/encode.h>
#include <zlib.h>

#include <cstdint>

namespace vemra::http {

std::optional<std::string> gzip(std::string_view data, int level) {
  z_stream stream{};
  // 15 window bits plus 16 asks for the gzip wrapper rather than zlib's own.
  if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // The output has room for the worst case, so one call with Z_FINISH must reach the end of the
  // stream; any other status counts as failure.
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<std::string> brotli(std::string_view data, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  // Goes in as the room in `out` and comes back as the bytes written.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::string smallerOrEmpty(std::optional<std::string> form, std::string_view data) {
  // A form of equal size is dropped too, and a failed compression ends as the same empty text.
  return form && form->size() < data.size() ? std::move(*form) : std::string();
}

}  // namespace vemra::http
