/*
 * Turns an ascending list of ids into a string of variable-length gaps and back again. The builder
 * stores each id as its distance from the one before, low seven bits first, and unpacked() adds
 * the distances up again from zero, so a list can only be read from its start. For example, 5 and
 * 300 become the gaps 5 and 295, stored as the bytes 05, A7 and 02.
 */
#include "content/packed_ids.hpp"

namespace vemra::content {

// last_ starts at 0, so the first id is stored whole, as its gap from zero. Both sides must keep
// that starting value, or every id of the list would shift.
void PackedIds::Builder::append(std::uint64_t id) {
  std::uint64_t gap = id - last_;
  last_ = id;
  ++count_;
  // Seven bits go out per turn, lowest first, marked with the high bit to say that more follow.
  // For a gap of 295, 0x27 | 0x80 gives A7 and leaves 2, which the line after the loop writes as
  // the unmarked last byte. A gap below 0x80 skips the loop and takes one byte.
  while (gap >= 0x80) {
    bytes_.push_back(static_cast<char>((gap & 0x7F) | 0x80));
    gap >>= 7;
  }
  bytes_.push_back(static_cast<char>(gap));
}

// Callable only on an rvalue because it moves the bytes out of the builder, which must not be
// appended to afterwards: its last_ and count_ still describe the list that has left.
PackedIds PackedIds::Builder::build() && {
  // The string grew by push_back and may hold spare capacity, which a finished list would
  // otherwise carry for as long as it lives.
  bytes_.shrink_to_fit();
  return PackedIds(std::move(bytes_), count_);
}

// Goes through the Builder so that the byte format is written in one place. An empty list gives no
// bytes and a count of zero.
PackedIds::PackedIds(const Ids& ids) {
  Builder builder;
  for (const std::uint64_t id : ids) builder.append(id);
  *this = std::move(builder).build();
}

PackedIds::Ids PackedIds::unpacked() const {
  Ids ids;
  // count_ is kept beside the bytes because the number of ids cannot be told from the byte length;
  // here it spares the vector from growing step by step.
  ids.reserve(count_);
  std::uint64_t id = 0;
  std::uint64_t gap = 0;
  int shift = 0;
  for (const char c : bytes_) {
    const auto byte = static_cast<unsigned char>(c);
    // The cast comes before the shift because a gap may need more than 32 bits, and shifting an
    // int that far is undefined. For A7 02 this adds 39, then 2 << 7 = 256, giving 295.
    gap |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte & 0x80) {
      shift += 7;
      continue;
    }
    // A byte without the high bit ends the gap, so the running id moves on to the next one: 5 +
    // 295 = 300. gap and shift must be cleared after it, or the next number would be added on top
    // of this one.
    id += gap;
    ids.push_back(id);
    gap = 0;
    shift = 0;
  }
  return ids;
}

}  // namespace vemra::content
