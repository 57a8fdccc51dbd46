/*
 * Hashes a text with OpenSSL and returns the digest as hex or base64 text. Both forms share one
 * helper and pass its error on unchanged.
 */
#include "base/sha256.hpp"

#include <openssl/evp.h>

namespace vemra {
namespace {

// The buffer has room for OpenSSL's largest digest; only the first size bytes are meaningful.
struct Digest {
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
};

Result<Digest> digestOf(std::string_view data) {
  Digest d;
  if (EVP_Digest(data.data(), data.size(), d.bytes, &d.size, EVP_sha256(), nullptr) != 1) {
    return fail("sha256: the digest failed");
  }
  return d;
}

}  // namespace

Result<std::string> sha256Hex(std::string_view data) {
  const auto digest = digestOf(data);
  if (!digest) return std::unexpected(digest.error());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest->size * 2);
  for (unsigned int i = 0; i < digest->size; ++i) {
    out += kHex[digest->bytes[i] >> 4];
    out += kHex[digest->bytes[i] & 0x0f];
  }
  return out;
}

Result<std::string> sha256Base64(std::string_view data) {
  const auto digest = digestOf(data);
  if (!digest) return std::unexpected(digest.error());
  // Four characters for every three bytes, and the terminating zero EVP_EncodeBlock writes.
  std::string out(4 * ((digest->size + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest->bytes,
                                      static_cast<int>(digest->size));
  // Drops the terminating zero, which the returned length leaves out: 32 digest bytes need 4 * (34
  // / 3) + 1 = 45 characters of room, and 44 remain.
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace vemra
