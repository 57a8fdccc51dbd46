#pragma once
// Shared sessions held in memory for tests of the demo registry and its endpoints: every question
// is counted, and while `down` every operation fails as an unreachable database does.
// Header-only; not safe for concurrent use.

#include <map>
#include <string>
#include <string_view>

#include "auth/demo_auth.hpp"
#include "support/layers.hpp"

namespace vemra::testing {

class SharedSessionsDouble final : public ISharedSessions {
 public:
  std::map<std::string, SharedSession, std::less<>> held;  // by token
  bool down = false;
  int finds = 0;  // how often a session was looked up

  Status record(std::string_view token, std::string_view username,
                const SessionLimits& limits) override {
    if (down) return unreachable();
    held[std::string(token)] = {std::string(username), limits.lifetime};
    return {};
  }
  Result<SharedSession> find(std::string_view token) override {
    ++finds;
    if (down) return unreachable();
    const auto found = held.find(token);
    return found == held.end() ? SharedSession{} : found->second;
  }
  Result<bool> end(std::string_view token) override {
    if (down) return unreachable();
    const auto found = held.find(token);
    if (found == held.end()) return false;
    held.erase(found);
    return true;
  }

 private:
  static std::unexpected<Error> unreachable() {
    return fail(ErrorKind::Unavailable, "store unavailable");
  }
};

}  // namespace vemra::testing
