#pragma once
// Decoders for tests that check a compressed reply against the bytes it stands for. Header-only;
// the test executables link zlib and Brotli's decoder.

#include <brotli/decode.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/layers.hpp"

namespace vemra::testing {

// A whole gzip stream's bytes, or nothing when it is not one.
inline std::optional<std::string> gunzip(std::string_view data) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  int status = Z_OK;
  while (status == Z_OK) {
    char chunk[16384];
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - stream.avail_out);
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END || stream.avail_in != 0) return std::nullopt;
  return out;
}

// A whole Brotli stream's bytes, or nothing when it is not one.
inline std::optional<std::string> unbrotli(std::string_view data) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  const auto* next = reinterpret_cast<const uint8_t*>(data.data());
  std::size_t available = data.size();
  std::string out;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t chunk[16384];
    uint8_t* to = chunk;
    std::size_t room = sizeof chunk;
    result = BrotliDecoderDecompressStream(state, &available, &next, &room, &to, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - room);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available != 0) return std::nullopt;
  return out;
}

}  // namespace vemra::testing
