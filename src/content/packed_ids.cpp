#include "content/packed_ids.hpp"

namespace vemra::content {

PackedIds::PackedIds(const Ids& ids) : count_(ids.size()) {
  std::uint64_t previous = 0;
  for (const std::uint64_t id : ids) {
    std::uint64_t gap = id - previous;
    previous = id;
    while (gap >= 0x80) {
      bytes_.push_back(static_cast<char>((gap & 0x7F) | 0x80));
      gap >>= 7;
    }
    bytes_.push_back(static_cast<char>(gap));
  }
  bytes_.shrink_to_fit();
}

PackedIds::Ids PackedIds::unpacked() const {
  Ids ids;
  ids.reserve(count_);
  std::uint64_t id = 0;
  std::uint64_t gap = 0;
  int shift = 0;
  for (const char c : bytes_) {
    const auto byte = static_cast<unsigned char>(c);
    gap |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte & 0x80) {
      shift += 7;
      continue;
    }
    id += gap;
    ids.push_back(id);
    gap = 0;
    shift = 0;
  }
  return ids;
}

}  // namespace vemra::content
