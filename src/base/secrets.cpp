#include "base/secrets.hpp"

#include <sys/random.h>

#include <cerrno>
#include <string>

namespace vemra {

Status secureRandom(std::span<unsigned char> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // systemError's form without a path: "getrandom: <reason>".
      std::string message = systemError("getrandom", "", errno).message;
      return fail(message.erase(std::string_view("getrandom").size(), 1));
    }
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Every byte is visited and differences only accumulate, so the time does not depend on where
  // the first difference lies.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace vemra
