#pragma once
// An ascending list of ids kept as the differences between neighbours, seven bits to a byte
// (the high bit set on every byte but a number's last), so that the dense lists of a search index
// cost a byte or two per entry instead of eight. Immutable.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vemra::content {

class PackedIds {
 public:
  using Ids = std::vector<std::uint64_t>;

  // `ids` must be ascending without repeats.
  explicit PackedIds(const Ids& ids);

  Ids unpacked() const;
  std::size_t size() const { return count_; }

 private:
  std::string bytes_;
  std::size_t count_ = 0;
};

}  // namespace vemra::content
