#pragma once
// The smallest well-formed files of each image format the server takes, of a given size: enough
// header and ending for the server's checks, no picture data worth decoding.

#include <cstdint>
#include <string>

namespace vemra::testing {

inline void putBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
}
inline void putLittleEndian(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A PNG: signature, IHDR, one IDAT and IEND (CRCs left zero: the server does not decode).
inline std::string pngOf(std::uint32_t width, std::uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  const auto chunk = [&](std::string_view type, std::string_view data) {
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out += type;
    out += data;
    putBigEndian32(out, 0);
  };
  std::string header;
  putBigEndian32(header, width);
  putBigEndian32(header, height);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  chunk("IHDR", header);
  chunk("IDAT", "pixels");
  chunk("IEND", "");
  return out;
}

// A JPEG: SOI, an APP0 segment, a baseline frame header, EOI.
inline std::string jpegOf(std::uint32_t width, std::uint32_t height) {
  std::string out("\xff\xd8\xff\xe0\x00\x06JFIF", 10);
  out += std::string("\xff\xc0\x00\x0b\x08", 5);
  out += static_cast<char>(height >> 8);
  out += static_cast<char>(height & 0xFF);
  out += static_cast<char>(width >> 8);
  out += static_cast<char>(width & 0xFF);
  out += std::string("\x01\x01\x11\x00", 4);
  out += "\xff\xd9";
  return out;
}

// A GIF89a: the logical screen and the trailer.
inline std::string gifOf(std::uint32_t width, std::uint32_t height) {
  std::string out = "GIF89a";
  putLittleEndian(out, width, 2);
  putLittleEndian(out, height, 2);
  out += std::string("\x00\x00\x00", 3);
  out += ";";
  return out;
}

// A WebP with the extended header's canvas size.
inline std::string webpOf(std::uint32_t width, std::uint32_t height) {
  std::string chunk = "VP8X";
  putLittleEndian(chunk, 10, 4);
  putLittleEndian(chunk, 0, 4);
  putLittleEndian(chunk, width - 1, 3);
  putLittleEndian(chunk, height - 1, 3);
  std::string out = "RIFF";
  putLittleEndian(out, static_cast<std::uint32_t>(4 + chunk.size()), 4);
  return out + "WEBP" + chunk;
}

}  // namespace vemra::testing
