#include "base/error.hpp"

#include <cstring>

namespace vemra {

Error systemError(std::string_view operation, std::string_view path, int errnum) {
  char buf[256];
  // The GNU strerror_r returns a pointer to the text, which need not be buf.
  const char* reason = strerror_r(errnum, buf, sizeof buf);
  Error e{.message = {}, .kind = ErrorKind::StorageFailure};
  e.message.reserve(operation.size() + path.size() + 40);
  e.message.append(operation).append(" ").append(path).append(": ").append(reason);
  const std::size_t first = operation.size() + path.size() + 3;
  if (first < e.message.size() && e.message[first] >= 'A' && e.message[first] <= 'Z') {
    e.message[first] = static_cast<char>(e.message[first] - 'A' + 'a');
  }
  return e;
}

}  // namespace vemra
