/*
 * Signs in a fixed set of demo accounts and remembers their sessions in memory. Login matches the
 * name, compares the password, draws a token and records it against the user name; Authenticated
 * later turns that token back into the name. The accounts are filled in by the constructor alone,
 * so the session map is what the lock has to guard against writers.
 */
#include "service/demo_auth.hpp"

#include <cstddef>
#include <mutex>
#include <utility>

#include "platform/text.hpp"

namespace vemra {

namespace {

constexpr std::size_t kTokenBytes = 24;
// One message for an unknown name, an account without a password and a wrong password, so the
// reply does not tell which it was.
constexpr std::string_view kInvalidCredentials = "invalid demo credentials";

// A session token: 24 random bytes as 48 lower-case hex digits.
Result<std::string> newToken(const RandomSource& random) {
  unsigned char bytes[kTokenBytes];
  // A failed draw ends here, before the uninitialised bytes could be turned into a token.
  if (auto drawn = random(bytes); !drawn) return std::unexpected(std::move(drawn.error()));
  constexpr char kHex[] = "0123456789abcdef";
  std::string token(2 * kTokenBytes, '\0');
  for (std::size_t i = 0; i < kTokenBytes; ++i) {
    // High half first: the byte 0xa7 becomes "a7".
    token[2 * i] = kHex[bytes[i] >> 4];
    token[2 * i + 1] = kHex[bytes[i] & 0x0f];
  }
  return token;
}

}  // namespace

DemoAuth::DemoAuth(const std::map<std::string, std::string>& passwords, RandomSource random)
    : random(std::move(random)), users{{"zadu", "Zadu", {}}, {"tux", "Tux", {}}, {"gopher", "Gopher", {}}} {
  for (DemoUser& user : users) {
    // Names must match exactly; entries for unknown accounts are ignored.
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
  // Only the name is trimmed and lower-cased; the password is compared exactly as given.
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
  auto token = newToken(random);
  if (!token) return std::unexpected(std::move(token.error()));
  {
    std::unique_lock lock(mu);
    // Copies the token into the map, because the return below moves it out to the caller.
    sessions.emplace(*token, account->Username);
  }
  return DemoLogin{std::move(*token), {account->Username, account->Name, {}}};
}

std::string DemoAuth::Authenticated(std::string_view token) const {
  token = text::trim(token);
  std::shared_lock lock(mu);
  const auto found = sessions.find(token);
  // The name is copied while the lock is held. An empty result can only mean no session, as every
  // account has a non-empty name.
  return found == sessions.end() ? std::string() : found->second;
}

}  // namespace vemra
