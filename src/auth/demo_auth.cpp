#include "auth/demo_auth.hpp"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>

#include "base/log.hpp"
#include "base/text.hpp"

namespace vemra::auth {

namespace {

constexpr std::size_t kTokenBytes = 24;
constexpr std::string_view kInvalidCredentials = "invalid demo credentials";
constexpr std::string_view kTooManyAttempts = "too many attempts";
// A user name in the log is the client's text: shown only this long, other bytes escaped.
constexpr std::size_t kLoggedNameLength = 64;

// The name as it goes into the log: printable ASCII as it is, any other byte (and the quote and
// backslash) as \xNN, cut at kLoggedNameLength, so that a client cannot forge or flood log lines.
std::string loggedName(std::string_view name) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : name.substr(0, kLoggedNameLength)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  out += name.size() > kLoggedNameLength ? "\"..." : "\"";
  return out;
}

LoginRefusal invalidCredentials() { return {std::string(kInvalidCredentials)}; }

// A session token: 24 random bytes as 48 lower-case hex digits.
Result<std::string> newToken(const RandomSource& random) {
  unsigned char bytes[kTokenBytes];
  if (auto drawn = random(bytes); !drawn) return std::unexpected(std::move(drawn.error()));
  constexpr char kHex[] = "0123456789abcdef";
  std::string token(2 * kTokenBytes, '\0');
  for (std::size_t i = 0; i < kTokenBytes; ++i) {
    token[2 * i] = kHex[bytes[i] >> 4];
    token[2 * i + 1] = kHex[bytes[i] & 0x0f];
  }
  return token;
}

// Whether newToken can have made the token: no other text is worth asking the shared sessions.
bool issuable(std::string_view token) {
  return token.size() == 2 * kTokenBytes && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

DemoAuth::DemoAuth(const std::map<std::string, std::string>& passwords, RandomSource random,
                   SteadyClock now, SessionLimits limits)
    : random(std::move(random)),
      now(std::move(now)),
      limits(limits),
      users{{"zadu", "Zadu", {}}, {"tux", "Tux", {}}, {"gopher", "Gopher", {}}},
      failures(users.size()),
      sessions(limits.most) {
  for (DemoUser& user : users) {
    if (auto found = passwords.find(user.username); found != passwords.end()) {
      user.password = found->second;
    }
  }
}

std::vector<DemoUser> DemoAuth::accounts() const {
  std::vector<DemoUser> copy;
  std::shared_lock lock(mu);
  copy.reserve(users.size());
  for (const DemoUser& user : users) copy.push_back({user.username, user.name, {}});
  return copy;
}

std::expected<DemoLogin, LoginRefusal> DemoAuth::login(std::string_view username,
                                                       std::string_view password) {
  const std::string name = text::trimLower(username);
  // The account list is never written after construction: it is read without the lock.
  const auto account = std::find_if(users.begin(), users.end(),
                                    [&](const DemoUser& user) { return user.username == name; });
  if (account == users.end()) {
    // Names of no account are not counted, but their failures are logged at most once a second:
    // nothing else bounds them.
    unknownNames.log("demo sign-in failed for " + loggedName(name) + ": no such account");
    return std::unexpected(invalidCredentials());
  }
  const auto index = static_cast<std::size_t>(account - users.begin());
  const TimePoint at = now();
  if (auto tried = tryPassword(index, password, at); !tried) {
    if (tried.error().retryAfter.count() == 0)
      logLine("demo sign-in failed for " + loggedName(name));
    return std::unexpected(std::move(tried.error()));
  }
  auto token = newToken(random);
  if (!token) return std::unexpected(LoginRefusal{std::move(token.error().message)});
  if (shared) {
    if (auto recorded = shared->record(*token, account->username, limits); !recorded) {
      return std::unexpected(LoginRefusal{std::move(recorded.error().message), {}, true});
    }
  }
  keep(*token, Session{account->username, at + limits.lifetime, at});
  return DemoLogin{std::move(*token), {account->username, account->name, {}}};
}

std::expected<void, LoginRefusal> DemoAuth::tryPassword(std::size_t account,
                                                        std::string_view password,
                                                        TimePoint attempt) {
  // One lock around the check and the count, so that concurrent guesses cannot pass together.
  const std::lock_guard lock(failuresMu);
  Failures& recent = failures[account];
  // Failures older than the window no longer count.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < recent.count; ++i) {
    if (recent.times[i] + kFailureWindow > attempt) recent.times[kept++] = recent.times[i];
  }
  recent.count = kept;
  if (recent.count == kMostFailures) {
    // Rounded up: a client that waits as told is not refused again for the same failures.
    const auto left = recent.times.front() + kFailureWindow - attempt;
    return std::unexpected(
        LoginRefusal{std::string(kTooManyAttempts), std::chrono::ceil<std::chrono::seconds>(left)});
  }
  // An account without a password never signs in, not even with an empty one.
  const std::string& expected = users[account].password;
  if (!expected.empty() && constantTimeEqual(password, expected)) return {};
  recent.times[recent.count++] = attempt;
  return std::unexpected(invalidCredentials());
}

DemoAuth::Known DemoAuth::knownHere(std::string_view token, TimePoint at) const {
  if (token.empty()) return {Known::nobody, {}};
  std::shared_lock lock(mu);
  if (const Session* session = sessions.find(token)) {
    if (session->ends <= at) return {Known::ended, {}};
    const bool trusted = !shared || at < session->checked + kSharedSessionTrust;
    return {trusted ? Known::live : Known::stale, session->username};
  }
  if (!shared || !issuable(token)) return {Known::nobody, {}};
  const TimePoint* asked = unknown.find(token);
  return {asked != nullptr && at < *asked + kUnknownTokenMemory ? Known::nobody : Known::unseen,
          {}};
}

void DemoAuth::keep(std::string_view token, Session session) const {
  const TimePoint at = session.checked;
  std::unique_lock lock(mu);
  // Sessions are kept in the order they began, so those whose time is up come first.
  sessions.dropOldestWhile([&](const Session& oldest) { return oldest.ends <= at; });
  sessions.put(token, std::move(session));
}

void DemoAuth::forgetLocked(std::string_view token, TimePoint at) const {
  sessions.erase(token);
  if (shared) unknown.put(token, at);
}

Result<std::string> DemoAuth::authenticated(std::string_view token) const {
  token = text::trim(token);
  const TimePoint at = now();
  Known known = knownHere(token, at);
  switch (known.kind) {
    case Known::live:
      return std::move(known.username);
    case Known::nobody:
      return std::string();
    case Known::ended: {
      std::unique_lock lock(mu);
      forgetLocked(token, at);
      return std::string();
    }
    case Known::stale:
    case Known::unseen:
      break;
  }
  auto found = shared->find(token);
  if (!found) {
    if (known.kind == Known::stale) return std::move(known.username);
    return std::unexpected(std::move(found.error()));
  }
  if (found->username.empty()) {
    std::unique_lock lock(mu);
    forgetLocked(token, at);
    return std::string();
  }
  keep(token, Session{found->username, at + found->left, at});
  return std::move(found->username);
}

bool DemoAuth::needsLookup(std::string_view token) const {
  // Asked just before the request is answered: what falls due a moment later counts as due now,
  // so that the answer never asks the shared sessions where it may not wait.
  constexpr std::chrono::seconds kMoment{1};
  const Known::Kind kind = knownHere(text::trim(token), now() + kMoment).kind;
  return kind == Known::stale || kind == Known::unseen;
}

Result<bool> DemoAuth::logout(std::string_view token) {
  token = text::trim(token);
  const TimePoint at = now();
  if (shared) {
    // The shared sessions hold every session there is: theirs is the answer.
    if (!issuable(token)) return false;
    auto ended = shared->end(token);
    if (!ended) return std::unexpected(std::move(ended.error()));
    std::unique_lock lock(mu);
    forgetLocked(token, at);
    return *ended;
  }
  std::unique_lock lock(mu);
  const Session* session = sessions.find(token);
  const bool live = session != nullptr && at < session->ends;
  forgetLocked(token, at);
  return live;
}

}  // namespace vemra::auth
