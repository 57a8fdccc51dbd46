#pragma once
// An ascending list of ids kept as the differences between neighbours, seven bits to a byte
// (the high bit set on every byte but a number's last), so that the dense lists of a search index
// cost a byte or two per entry instead of eight. Immutable.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vemra::content {

class PackedIds {
 public:
  using Ids = std::vector<std::uint64_t>;

  // Packs a list as its ids come, so that a list being built costs what the finished one does.
  class Builder {
   public:
    // `id` must be greater than every id appended before.
    void append(std::uint64_t id);
    PackedIds build() &&;

   private:
    std::string bytes_;
    std::uint64_t last_ = 0;
    std::size_t count_ = 0;
  };

  // `ids` must be ascending without repeats.
  explicit PackedIds(const Ids& ids);

  Ids unpacked() const;
  std::size_t size() const { return count_; }

 private:
  PackedIds(std::string bytes, std::size_t count) : bytes_(std::move(bytes)), count_(count) {}

  std::string bytes_;
  std::size_t count_ = 0;
};

}  // namespace vemra::content
