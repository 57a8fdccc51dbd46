// The trimming and lower-casing layer: any bytes in, valid UTF-8 out. Trimming gives a piece of
// the input that trimming again leaves as it is; lower-casing gives text that lower-casing again
// leaves as it is and that equals the input ignoring letter case; trimLower is trim then toLower.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "fuzz/fuzz_check.hpp"
#include "support/layers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemra::text;
  using vemra::fuzzing::require;
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  const std::string_view trimmed = trim(in);
  require(trimmed.data() >= in.data() && trimmed.data() + trimmed.size() <= in.data() + in.size(),
          "trim gives a piece of its input");
  require(trim(trimmed) == trimmed, "trim is idempotent");

  const std::string lower = toLower(in);
  require(isValidUtf8(lower), "toLower gives valid UTF-8");
  require(toLower(lower) == lower, "toLower is idempotent");
  require(equalFold(in, lower), "toLower keeps the text equal ignoring case");

  const std::string normal = trimLower(in);
  require(isValidUtf8(normal), "trimLower gives valid UTF-8");
  require(normal == toLower(trimmed), "trimLower is trim, then toLower");

  const std::string valid = toValidUtf8(in);
  require(isValidUtf8(valid), "toValidUtf8 gives valid UTF-8");
  require(isValidUtf8(in) == (valid == in), "toValidUtf8 changes exactly invalid text");
  return 0;
}
