#include "service/demo_auth.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <system_error>

#include "platform/text.hpp"
#include "security/token.hpp"

namespace vemra {

namespace {

constexpr std::size_t kTokenBytes = 24;
constexpr std::string_view kInvalidCredentials = "invalid demo credentials";

// A session token: 24 bytes from the kernel's secure source as 48 lower-case hex digits.
Result<std::string> newToken() {
  unsigned char bytes[kTokenBytes];
  std::size_t filled = 0;
  while (filled < kTokenBytes) {
    const ssize_t n = getrandom(bytes + filled, kTokenBytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string reason = std::generic_category().message(errno);
      if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
      return fail("getrandom: " + reason);
    }
    filled += static_cast<std::size_t>(n);
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string token(2 * kTokenBytes, '\0');
  for (std::size_t i = 0; i < kTokenBytes; ++i) {
    token[2 * i] = kHex[bytes[i] >> 4];
    token[2 * i + 1] = kHex[bytes[i] & 0x0f];
  }
  return token;
}

}  // namespace

DemoAuth::DemoAuth(const std::map<std::string, std::string>& passwords)
    : users{{"zadu", "Zadu", {}}, {"tux", "Tux", {}}, {"gopher", "Gopher", {}}} {
  for (DemoUser& user : users) {
    if (auto found = passwords.find(user.Username); found != passwords.end()) {
      user.Password = found->second;
    }
  }
}

std::vector<DemoUser> DemoAuth::Users() const {
  std::vector<DemoUser> copy;
  std::shared_lock lock(mu);
  copy.reserve(users.size());
  for (const DemoUser& user : users) copy.push_back({user.Username, user.Name, {}});
  return copy;
}

Result<DemoLogin> DemoAuth::Login(std::string_view username, std::string_view password) {
  const std::string name = text::trimLower(username);
  const DemoUser* account = nullptr;
  {
    std::shared_lock lock(mu);
    for (const DemoUser& user : users) {
      if (user.Username == name) {
        account = &user;
        break;
      }
    }
  }
  // The account list is never written after construction, so the matched account is read
  // without the lock. An account without a password never signs in, not even with an empty one.
  if (account == nullptr || account->Password.empty() ||
      !constantTimeEqual(password, account->Password)) {
    return fail(std::string(kInvalidCredentials));
  }
  auto token = newToken();
  if (!token) return std::unexpected(std::move(token.error()));
  {
    std::unique_lock lock(mu);
    sessions.emplace(*token, account->Username);
  }
  return DemoLogin{std::move(*token), {account->Username, account->Name, {}}};
}

std::string DemoAuth::Authenticated(std::string_view token) const {
  token = text::trim(token);
  std::shared_lock lock(mu);
  const auto found = sessions.find(token);
  return found == sessions.end() ? std::string() : found->second;
}

}  // namespace vemra
