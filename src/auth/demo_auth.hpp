#pragma once
// The demo accounts and their sessions. Safe for concurrent use: the lock is held shared to find
// a session and exclusively only to record, keep or end one; never while random bytes are drawn,
// a password is compared or the shared sessions are asked. A second, short lock guards each
// password check with the accounts' recent failures.
//
// Guessing is bounded: after kMostFailures failed sign-ins of an account within kFailureWindow,
// every further attempt for it is refused (a correct password included) until the oldest of
// those failures is a window old. Each failure is logged with the user name, never the password.
// A session ends `lifetime` after its sign-in, when it is signed out, or when a new one beyond the
// `most` that may live at once ends it, the oldest first.
//
// With shared sessions (several instances on one database) every new session is recorded there
// before its token is handed out, and a sign-out ends it there. A token this instance does not
// know is looked up there, and the answer is kept: a session for kSharedSessionTrust before it
// is asked about again, so that one ended through another instance ends here within that time;
// a token of no session for kUnknownTokenMemory (the newest kMostUnknownTokens of them), so that
// a flood of invented tokens costs one question for each. A token that no sign-in can have
// issued is never asked about. When the shared sessions cannot be asked, a session known here
// keeps working and any other token is "store unavailable". The failure counts stay per
// instance.

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "auth/token_table.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "base/secrets.hpp"

namespace vemra::auth {

// One demo account: {"username", "name"}; the password is never written or returned.
struct DemoUser {
  std::string username;
  std::string name;
  std::string password;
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

// Enough for a person who mistypes, far too few to guess a password.
inline constexpr std::size_t kMostFailures = 5;
inline constexpr std::chrono::seconds kFailureWindow{60};
// Far more than the demo's readers sign in, few enough that their memory stays small.
inline constexpr std::size_t kMostSessions = 10'000;
// A working day and then some; VEMRA_SESSION_HOURS sets another.
inline constexpr std::chrono::hours kSessionLifetime{24};
// How long a session found in the shared sessions is taken on trust: a sign-out through another
// instance ends it here within this time, and its user costs one question this often.
inline constexpr std::chrono::seconds kSharedSessionTrust{30};
// Tokens the shared sessions did not know, remembered so that asking again costs nothing: as
// many as the sessions that may live, for long enough to outlast a flood.
inline constexpr std::size_t kMostUnknownTokens = 10'000;
inline constexpr std::chrono::minutes kUnknownTokenMemory{10};

// How many sessions may live at once and how long each lasts.
struct SessionLimits {
  std::size_t most = kMostSessions;
  std::chrono::seconds lifetime = kSessionLifetime;
};

// A session as the shared sessions hold it: its user (empty: no live session) and the time it
// has left.
struct SharedSession {
  std::string username;
  std::chrono::milliseconds left{0};
};

// The sessions every instance sees. Safe for concurrent use. Each operation fails with
// "store unavailable" (unavailable) when the sessions cannot be asked.
class ISharedSessions {
 public:
  virtual ~ISharedSessions() = default;
  // Records a new session that lasts limits.lifetime, ending the sessions whose time is up and
  // the oldest beyond limits.most.
  virtual Status record(std::string_view token, std::string_view username,
                        const SessionLimits& limits) = 0;
  // The live session the token opens, if any.
  virtual Result<SharedSession> find(std::string_view token) = 0;
  // Ends the token's session; whether a live one ended.
  virtual Result<bool> end(std::string_view token) = 0;
};

using RandomSource = std::function<Status(std::span<unsigned char>)>;
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

class DemoAuth {
 public:
  // passwords: user name to password; an account without an entry (or with an empty one) can
  // never sign in.
  // random: the source of session tokens, the kernel's secure source unless a test says else;
  // now: the clock of the failure window and of the sessions' lifetimes.
  explicit DemoAuth(const std::map<std::string, std::string>& passwords,
                    RandomSource random = secureRandom,
                    SteadyClock now = std::chrono::steady_clock::now, SessionLimits limits = {});

  // Shares every later session through `shared`. Call before the registry is shared.
  void shareSessions(std::shared_ptr<ISharedSessions> shared) { this->shared = std::move(shared); }
  bool sharesSessions() const { return shared != nullptr; }

  // Every account in registry order, passwords empty.
  std::vector<DemoUser> accounts() const;
  std::expected<DemoLogin, LoginRefusal> login(std::string_view username,
                                               std::string_view password);
  // The user name of the session the token opens (white space around it ignored), or empty; an
  // error (unavailable) when only the shared sessions could tell and cannot be asked.
  Result<std::string> authenticated(std::string_view token) const;
  // Whether authenticated(token) would ask the shared sessions, which may wait. Never waits.
  bool needsLookup(std::string_view token) const;
  // Ends the token's session, here and in the shared sessions; whether a live one ended. An
  // error (unavailable) when the shared sessions cannot be asked, which leaves it open.
  Result<bool> logout(std::string_view token);

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  // An account's failed sign-ins within the window, oldest first.
  struct Failures {
    std::array<TimePoint, kMostFailures> times{};
    std::size_t count = 0;
  };
  struct Session {
    std::string username;
    TimePoint ends;
    TimePoint checked;  // when the shared sessions last told of it
  };
  // What this instance knows of a token without asking the shared sessions.
  struct Known {
    enum Kind {
      live,    // a session, to be trusted as it is
      stale,   // a session the shared sessions should be asked about again
      unseen,  // only the shared sessions can tell
      ended,   // a session whose time is up
      nobody,  // opens no session
    } kind;
    std::string username;  // live and stale
  };
  // Checks the password unless the account has failed too often of late; counts a failure.
  std::expected<void, LoginRefusal> tryPassword(std::size_t account, std::string_view password,
                                                TimePoint attempt);
  Known knownHere(std::string_view token, TimePoint at) const;
  // Const so that Authenticated may keep what the shared sessions told it.
  void keep(std::string_view token, Session session) const;
  // Drops the token's session; with shared sessions, the token is remembered as opening none.
  void forgetLocked(std::string_view token, TimePoint at) const;

  RandomSource random;
  SteadyClock now;
  SessionLimits limits;
  std::shared_ptr<ISharedSessions> shared;  // null: sessions live only here
  mutable std::shared_mutex mu;
  std::vector<DemoUser> users;
  std::mutex failuresMu;
  std::vector<Failures> failures;  // by account, as users
  LogThrottle unknownNames;        // failures for names of no account
  // Every session, or with shared sessions those this instance issued or was told of, by token.
  mutable TokenTable<Session> sessions;
  // With shared sessions, when each token they knew nothing of was asked about.
  mutable TokenTable<TimePoint> unknown{kMostUnknownTokens};
};

}  // namespace vemra::auth
