// Sessions end alike in both stores: when their lifetime is over, when they are signed out, and
// when a sign-in beyond the most that may live ends the oldest. One table of cases runs against
// the memory registry and against registries sharing one database, where every instance must
// agree and the table keeps no session that a sign-in could remove. Time passes by the registries'
// clock and, in the database, by moving every session's end back as far.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/demo_auth.hpp"
#include "auth/postgres_sessions.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;

struct ManualClock {
  std::chrono::steady_clock::time_point at{std::chrono::hours(1)};
  SteadyClock reader() {
    return [this] { return at; };
  }
};

struct Step {
  enum Kind { signIn, signOut, wait } kind;
  std::size_t token = 0;       // signOut: the token signed in at this position
  bool ends = true;            // signOut: whether it ends a live session
  std::chrono::seconds by{0};  // wait
};
Step in() { return {Step::signIn}; }
Step out(std::size_t token, bool ends = true) { return {Step::signOut, token, ends}; }
Step after(std::chrono::seconds by) { return {Step::wait, 0, true, by}; }

struct Case {
  const char* name;
  SessionLimits limits;
  std::vector<Step> steps;
  // For each token in sign-in order: '1' when it still opens its session after the steps.
  std::string open;
  // The rows the database holds afterwards: the live sessions, and those whose time ran out
  // since the last sign-in, which removes them.
  int rows;
};

const std::vector<Case> kCases = {
    {"a session lasts its lifetime", {10, 24h}, {in(), in(), after(23h)}, "11", 2},
    {"its lifetime over, it ends", {10, 24h}, {in(), in(), after(24h)}, "00", 2},
    {"the next sign-in removes it", {10, 24h}, {in(), after(24h), in()}, "01", 1},
    {"a shorter lifetime", {10, 1h}, {in(), after(1h), in()}, "01", 1},
    {"beyond the most, the oldest ends", {3, 24h}, {in(), in(), in(), in()}, "0111", 3},
    {"a sign-out ends that session only", {3, 24h}, {in(), in(), in(), out(1)}, "101", 2},
    {"a second sign-out finds none", {3, 24h}, {in(), out(0), out(0, false)}, "0", 0},
    {"a sign-out frees a place", {2, 24h}, {in(), in(), out(0), in()}, "011", 2},
    {"an ended session is not signed out", {10, 1h}, {in(), after(1h), out(0, false)}, "0", 0},
};

// A store of sessions as the cases see it.
struct SessionStore {
  // A new instance's registry on the store.
  std::function<std::unique_ptr<DemoAuth>(const SessionLimits&, SteadyClock)> registry;
  // Moves the store's own time on, when it keeps one.
  std::function<void(std::chrono::seconds)> age = [](std::chrono::seconds) {};
  // The sessions it holds, when it is shared; another instance is then asked too.
  std::function<std::string()> held;
};

void runCases(const SessionStore& store, const std::function<void()>& clear) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    clear();
    ManualClock clock;
    const auto issuer = store.registry(c.limits, clock.reader());
    std::vector<std::string> tokens;
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::signIn: {
          const auto login = issuer->login("zadu", "pw");
          ASSERT_TRUE(login) << login.error().message;
          tokens.push_back(login->token);
          break;
        }
        case Step::signOut:
          EXPECT_EQ(issuer->logout(tokens.at(step.token)), step.ends) << "token " << step.token;
          break;
        case Step::wait:
          clock.at += step.by;
          store.age(step.by);
          break;
      }
    }
    ASSERT_EQ(tokens.size(), c.open.size());
    ManualClock elsewhere;
    const auto other = store.held ? store.registry(c.limits, elsewhere.reader()) : nullptr;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string want = c.open[i] == '1' ? "zadu" : "";
      EXPECT_EQ(issuer->authenticated(tokens[i]), want) << "token " << i;
      if (other) {
        EXPECT_EQ(other->authenticated(tokens[i]), want) << "token " << i << " elsewhere";
      }
    }
    if (store.held) {
      EXPECT_EQ(store.held(), std::to_string(c.rows));
    }
  }
}

std::map<std::string, std::string> passwords() { return {{"zadu", "pw"}}; }

TEST(SessionLifecycle, InMemory) {
  SessionStore store;
  store.registry = [](const SessionLimits& limits, SteadyClock clock) {
    return std::make_unique<DemoAuth>(passwords(), secureRandom, std::move(clock), limits);
  };
  runCases(store, [] {});
}

using SessionLifecycleInTheDatabase = testing::MigratedDatabase;

TEST_F(SessionLifecycleInTheDatabase, EveryInstanceAgreesAndOnlyLiveSessionsStay) {
  auto admin = connect();
  SessionStore store;
  store.registry = [&](const SessionLimits& limits, SteadyClock clock) {
    auto auth = std::make_unique<DemoAuth>(passwords(), secureRandom, std::move(clock), limits);
    auth->shareSessions(std::make_shared<auth::SharedSessions>(url));
    return auth;
  };
  store.age = [&](std::chrono::seconds by) {
    ASSERT_TRUE(admin.execute(
        "UPDATE demo_sessions SET expires_at = expires_at - $1::bigint * interval '1 second'",
        {std::to_string(by.count())}));
  };
  store.held = [&] { return scalar(admin, "SELECT count(*) FROM demo_sessions"); };
  runCases(store, [&] { ASSERT_TRUE(admin.execute("DELETE FROM demo_sessions")); });
}

// The store's default cap, at its size: the oldest session beyond 10,000 ends in the database too.
TEST_F(SessionLifecycleInTheDatabase, TheOldestBeyondTenThousandEnds) {
  auto admin = connect();
  // Ten thousand sessions signed in before, oldest first.
  ASSERT_TRUE(admin.execute(
      "INSERT INTO demo_sessions (token_sha256, username, expires_at)"
      " SELECT 'made-' || n, 'zadu', now() + interval '1 hour' FROM generate_series(1, 10000) n"
      " ORDER BY n"));
  DemoAuth auth(passwords());
  auth.shareSessions(std::make_shared<auth::SharedSessions>(url));
  ASSERT_TRUE(auth.login("zadu", "pw"));
  EXPECT_EQ(scalar(admin, "SELECT count(*) FROM demo_sessions"), "10000");
  EXPECT_EQ(scalar(admin, "SELECT count(*) FROM demo_sessions WHERE token_sha256 = 'made-1'"), "0");
  EXPECT_EQ(scalar(admin, "SELECT count(*) FROM demo_sessions WHERE token_sha256 = 'made-2'"), "1");
}

}  // namespace
}  // namespace vemra
