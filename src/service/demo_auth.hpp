#pragma once
// The demo accounts and their sessions. Safe for concurrent use: the lock is held shared to find
// a session and exclusively only to record a new one; never while random bytes are drawn or a
// password is compared. A second, short lock guards each password check with the accounts'
// recent failures.
//
// Guessing is bounded: after kMostFailures failed sign-ins of an account within kFailureWindow,
// every further attempt for it is refused (a correct password included) until the oldest of
// those failures is a window old. Each failure is logged with the user name, never the password.
// Sessions never expire, but at most kMostSessions live at once: a new one beyond that ends the
// oldest.
//
// With shared sessions (several instances on one database) every new session is recorded there
// before its token is handed out, and a token this instance does not know is looked up there and
// then kept; the failure counts stay per instance.

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.hpp"
#include "platform/log.hpp"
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

// Why a sign-in was refused: "invalid demo credentials", "too many attempts" (with the time
// until the account may try again), the random source's error, or the shared sessions out of
// reach.
struct LoginRefusal {
  std::string message;
  std::chrono::seconds retryAfter{0};  // only for "too many attempts"
  bool unavailable = false;            // the session could not be shared; try again later
};

// The sessions every instance sees. Safe for concurrent use.
class ISharedSessions {
 public:
  virtual ~ISharedSessions() = default;
  virtual Status record(std::string_view token, std::string_view username) = 0;
  // The user name of the session the token opens, or empty; an error when it cannot be asked.
  virtual Result<std::string> find(std::string_view token) = 0;
};

using RandomSource = std::function<Status(std::span<unsigned char>)>;
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// Enough for a person who mistypes, far too few to guess a password.
inline constexpr std::size_t kMostFailures = 5;
inline constexpr std::chrono::seconds kFailureWindow{60};
// Far more than the demo's readers sign in, few enough that their memory stays small.
inline constexpr std::size_t kMostSessions = 10'000;

class DemoAuth {
 public:
  // passwords: user name to password; an account without an entry (or with an empty one) can
  // never sign in.
  // random: the source of session tokens, the kernel's secure source unless a test says else;
  // now: the clock of the failure window.
  explicit DemoAuth(const std::map<std::string, std::string>& passwords,
                    RandomSource random = secureRandom,
                    SteadyClock now = std::chrono::steady_clock::now);

  // Shares every later session through `shared`. Call before the registry is shared.
  void shareSessions(std::shared_ptr<ISharedSessions> shared) { this->shared = std::move(shared); }

  // Every account in registry order, passwords empty.
  std::vector<DemoUser> Users() const;
  std::expected<DemoLogin, LoginRefusal> Login(std::string_view username,
                                               std::string_view password);
  // The user name of the session the token opens, or empty.
  std::string Authenticated(std::string_view token) const;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  // An account's failed sign-ins within the window, oldest first.
  struct Failures {
    std::array<TimePoint, kMostFailures> times{};
    std::size_t count = 0;
  };
  // Checks the password unless the account has failed too often of late; counts a failure.
  std::expected<void, LoginRefusal> tryPassword(std::size_t account, std::string_view password,
                                                TimePoint attempt);
  // Const so that Authenticated may keep what the shared sessions told it.
  void addSession(std::string token, const std::string& username) const;

  RandomSource random;
  SteadyClock now;
  std::shared_ptr<ISharedSessions> shared;  // null: sessions live only here
  mutable std::shared_mutex mu;
  std::vector<DemoUser> users;
  std::mutex failuresMu;
  std::vector<Failures> failures;  // by account, as users
  LogThrottle unknownNames;        // failures for names of no account
  // Looked up by the presented text without building a string.
  struct TokenHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view token) const {
      return std::hash<std::string_view>{}(token);
    }
  };
  // With shared sessions, a cache of those this instance issued or was asked for.
  mutable std::unordered_map<std::string, std::string, TokenHash, std::equal_to<>> sessions;
  // The sessions' tokens, oldest first; each points at its key in sessions.
  mutable std::deque<const std::string*> sessionOrder;
};

}  // namespace vemra
