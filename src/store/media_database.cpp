/*
 * Stores images as database rows and serves reads through a cache bounded by bytes. Image bytes
 * travel as hex text in both directions. A read tries the cache first, and on a miss borrows a
 * pooled connection, decodes the row and keeps the result; an upload goes to the database without
 * filling the cache. The cache has its own mutex, which is not held during a query.
 */
#include "store/media_database.hpp"

#include <list>
#include <mutex>
#include <unordered_map>

#include "pg/postgres_pool.hpp"

namespace vemra::store {
namespace {

// Uploads and reads of images in flight at once; the article store has its own connections.
constexpr std::size_t kMediaConnections = 4;

constexpr char kHexDigits[] = "0123456789abcdef";

std::string hexOf(std::string_view bytes) {
  std::string out;
  out.reserve(2 * bytes.size());
  for (const char c : bytes) {
    // Without the cast, a byte above 0x7F could be negative and index outside the digits. Byte
    // 0x4f gives "4f".
    const auto b = static_cast<unsigned char>(c);
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0xF];
  }
  return out;
}

// Accepts lowercase digits only; -1 marks anything else.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// bytea's text form: "\x" and two hex digits a byte.
Result<std::string> bytesOfHex(std::string_view text) {
  // The even length, prefix included, guarantees that the loop below finds a second digit for each
  // first one. The prefix alone is an empty image.
  if (!text.starts_with("\\x") || text.size() % 2 != 0) {
    return fail(ErrorKind::Unavailable, "media: unexpected bytea form");
  }
  std::string out;
  out.reserve(text.size() / 2 - 1);
  for (std::size_t i = 2; i < text.size(); i += 2) {
    const int high = hexValue(text[i]);
    const int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) return fail(ErrorKind::Unavailable, "media: unexpected bytea form");
    out += static_cast<char>(high << 4 | low);
  }
  return out;
}

// The images read last, bounded by their bytes.
class MediaCache {
 public:
  explicit MediaCache(std::size_t limit) : limit_(limit) {}

  std::shared_ptr<const std::string> find(const std::string& name) {
    const std::scoped_lock lock(mutex_);
    const auto found = entries_.find(name);
    if (found == entries_.end()) return nullptr;
    // Splicing relinks the node without invalidating iterators, so the entry's place stays
    // correct.
    order_.splice(order_.begin(), order_, found->second.place);
    return found->second.bytes;
  }

  void keep(const std::string& name, std::shared_ptr<const std::string> bytes) {
    const std::scoped_lock lock(mutex_);
    // An image above the limit would empty the list below and still not fit. A name may already be
    // here when two threads missed it together; adding it again would count its bytes twice.
    if (bytes->size() > limit_ || entries_.contains(name)) return;
    // With limit 10, 8 bytes used and 5 arriving, the oldest go until at most 5 remain.
    while (used_ + bytes->size() > limit_) {
      const auto oldest = entries_.find(order_.back());
      used_ -= oldest->second.bytes->size();
      entries_.erase(oldest);
      order_.pop_back();
    }
    order_.push_front(name);
    used_ += bytes->size();
    entries_.emplace(name, Entry{std::move(bytes), order_.begin()});
  }

 private:
  struct Entry {
    // Shared, so that a reader still holding an image keeps it after it is dropped here.
    std::shared_ptr<const std::string> bytes;
    std::list<std::string>::iterator place;
  };
  const std::size_t limit_;
  std::mutex mutex_;
  // Holds the same names as entries_, one node each; both change together under the mutex, as does
  // used_, the sum of the kept sizes.
  std::list<std::string> order_;  // most recently read first
  std::unordered_map<std::string, Entry> entries_;
  std::size_t used_ = 0;
};

class MediaDatabase final : public MediaStore {
 public:
  MediaDatabase(std::string target, std::size_t cacheBytes)
      : pool_(std::move(target), kMediaConnections), cache_(cacheBytes) {}

  Result<MediaPut> put(const std::string& name, std::string_view bytes) override {
    const auto kind = mediaNameKind(name);
    if (!kind) return fail("not a media name: " + name);
    auto conn = pool_.acquire();
    if (!conn) return std::unexpected(conn.error());
    // On a conflict no row is returned, so a count of one means this call stored the image. The
    // size is that of the raw bytes, not of the hex text, which is twice as long.
    const auto inserted = (*conn)->query(
        "INSERT INTO media (name, type, size, bytes) VALUES ($1, $2, $3, decode($4, 'hex')) "
        "ON CONFLICT (name) DO NOTHING RETURNING 1",
        {name, content::mediaTypeOf(*kind), std::to_string(bytes.size()), hexOf(bytes)});
    if (!inserted) return std::unexpected(inserted.error());
    return inserted->count() == 1 ? MediaPut::Stored : MediaPut::Present;
  }

  Result<std::optional<std::shared_ptr<const std::string>>> get(const std::string& name) override {
    if (auto cached = cache_.find(name)) return cached;
    auto conn = pool_.acquire();
    if (!conn) return std::unexpected(conn.error());
    const auto rows = (*conn)->query("SELECT bytes FROM media WHERE name = $1", {name});
    if (!rows) return std::unexpected(rows.error());
    // A missing image is not remembered, so an upload made later is found by the next read.
    if (rows->count() == 0) return std::nullopt;
    auto bytes = bytesOfHex(rows->text(0, 0));
    if (!bytes) return std::unexpected(bytes.error());
    auto kept = std::make_shared<const std::string>(std::move(*bytes));
    cache_.keep(name, kept);
    return kept;
  }

 private:
  pg::ConnectionPool pool_;
  MediaCache cache_;
};

}  // namespace

std::unique_ptr<MediaStore> mediaInDatabase(std::string target, std::size_t cacheBytes) {
  return std::make_unique<MediaDatabase>(std::move(target), cacheBytes);
}

}  // namespace vemra::store
