#include "http/coded_body.hpp"

#include "http/compression.hpp"

namespace vemra::http {
namespace {

// Made while a client waits, so fast levels: on JSON they come within a few percent of the
// smallest forms at a fraction of the time.
constexpr int kGzipLevel = 6;
constexpr int kBrotliQuality = 5;

}  // namespace

std::string_view CodedBody::form(ContentCoding coding) const {
  switch (coding) {
    case ContentCoding::Identity:
      return identity_;
    case ContentCoding::Gzip:
      if (!compressible()) return {};
      std::call_once(gzipMade_, [this] {
        gzip_ = http::smallerOrEmpty(http::gzip(identity_, kGzipLevel), identity_);
      });
      return gzip_;
    case ContentCoding::Brotli:
      if (!compressible()) return {};
      std::call_once(brotliMade_, [this] {
        brotli_ = http::smallerOrEmpty(http::brotli(identity_, kBrotliQuality), identity_);
      });
      return brotli_;
  }
  return {};
}

}  // namespace vemra::http
