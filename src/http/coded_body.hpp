#pragma once
// A reply body that is sent to many clients, with its compressed forms made once, on the first
// request that asks for each, and then kept beside it. Safe for concurrent use: the body never
// changes, and each form is made exactly once.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "http/content_coding.hpp"

namespace vemra::http {

class CodedBody {
 public:
  // Smaller bodies fit in a packet or two: compressing them saves little and costs a header.
  static constexpr std::size_t kCompressFrom = 1024;

  // `tag`: the body's entity tag when its owner gives it one, worked out once with the body.
  explicit CodedBody(std::string identity, std::string tag = {})
      : identity_(std::move(identity)), tag_(std::move(tag)) {}

  const std::string& identity() const { return identity_; }
  const std::string& tag() const { return tag_; }
  // Whether the body is large enough to be sent compressed, so that caches must key on
  // Accept-Encoding.
  bool compressible() const { return identity_.size() >= kCompressFrom; }
  // The body in the coding, made on first use; empty when it is not compressible or the form
  // would not be smaller. Identity gives the body itself.
  std::string_view form(ContentCoding coding) const;

 private:
  const std::string identity_;
  const std::string tag_;
  mutable std::once_flag gzipMade_;
  mutable std::once_flag brotliMade_;
  mutable std::string gzip_;
  mutable std::string brotli_;
};

}  // namespace vemra::http
