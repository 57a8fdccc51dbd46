#pragma once
// The demo accounts and their sessions. Safe for concurrent use: the lock is held shared to find
// an account or a session and exclusively only to record a new session; never while random
// bytes are drawn or a password is compared. Sessions never expire.

#include <functional>
#include <map>
#include <span>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.hpp"
#include "platform/secrets.hpp"

namespace vemra {

// One demo account: {"username", "name"}; the password is never written or returned.
struct DemoUser {
  std::string Username;
  std::string Name;
  std::string Password;
};

struct DemoLogin {
  std::string token;
  DemoUser user;  // password empty
};

using RandomSource = std::function<Status(std::span<unsigned char>)>;

class DemoAuth {
 public:
  // passwords: user name to password; an account without an entry (or with an empty one) can
  // never sign in.
  // random: the source of session tokens, the kernel's secure source unless a test says else.
  explicit DemoAuth(const std::map<std::string, std::string>& passwords,
                    RandomSource random = secureRandom);

  // Every account in registry order, passwords empty.
  std::vector<DemoUser> Users() const;
  // Errors: "invalid demo credentials", or the random source's error.
  Result<DemoLogin> Login(std::string_view username, std::string_view password);
  // The user name of the session the token opens, or empty.
  std::string Authenticated(std::string_view token) const;

 private:
  RandomSource random;
  mutable std::shared_mutex mu;
  std::vector<DemoUser> users;
  // Looked up by the presented text without building a string.
  struct TokenHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view token) const {
      return std::hash<std::string_view>{}(token);
    }
  };
  std::unordered_map<std::string, std::string, TokenHash, std::equal_to<>> sessions;
};

}  // namespace vemra
