/*
 * Exercises DemoAuth from sign-in to sign-out: which credentials open a session, how failures are
 * throttled and logged, how many sessions live at once, and how several instances share them. The
 * random source and the clock are passed in where a test needs exact tokens or times; the other
 * tests run on the defaults. In the results of authenticated, an empty name means that the token
 * opens no session, while an error means that this could not be found out. The shared-session
 * tests count the lookups in a double, so they check when the store is asked as well as what is
 * answered.
 */
#include "auth/demo_auth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/layers.hpp"
#include "support/shared_sessions_double.hpp"

namespace vemra {
namespace {

// gopher is given an explicitly empty password: it must behave as if none was supplied.
DemoAuth registry() {
  return DemoAuth({{"zadu", "zadu-Pass"}, {"tux", "tux pass"}, {"gopher", ""}});
}

// 48 digits are 24 random bytes at two lower-case hexadecimal digits each.
bool isToken(const std::string& token) {
  return token.size() == 48 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

TEST(DemoAuthLogin, SignsInByNormalisedNameAndExactPassword) {
  struct Case {
    const char* username;
    const char* password;
    const char* wantUser;  // nullptr: the sign-in fails
    const char* wantName;
  };
  // Five rows fail on zadu, and five failures within a minute are what brings "too many attempts"
  // in the throttle test. The rows that must succeed therefore stand first, and a further row for
  // zadu is better tried on a registry of its own.
  const Case cases[] = {
      {"zadu", "zadu-Pass", "zadu", "Zadu"},
      {"  ZADU \t", "zadu-Pass", "zadu", "Zadu"},
      {"\xC2\xA0Tux\xE2\x80\x83", "tux pass", "tux", "Tux"},  // Unicode blanks around the name
      {"zadu", " zadu-Pass ", nullptr, nullptr},
      {"zadu", "zadu-pass", nullptr, nullptr},
      {"zadu", "zadu-Pas", nullptr, nullptr},
      {"zadu", "zadu-Passs", nullptr, nullptr},
      {"zadu", "", nullptr, nullptr},
      {"tux", "zadu-Pass", nullptr, nullptr},
      {"nobody", "zadu-Pass", nullptr, nullptr},
      {"za du", "zadu-Pass", nullptr, nullptr},
      {"", "", nullptr, nullptr},
      {"gopher", "", nullptr, nullptr},
  };
  DemoAuth auth = registry();
  for (const Case& c : cases) {
    const auto login = auth.login(c.username, c.password);
    const std::string label = std::string("'") + c.username + "' / '" + c.password + "'";
    if (c.wantUser == nullptr) {
      ASSERT_FALSE(login.has_value()) << label;
      // One message for an unknown name, a wrong password and an account without one, so the reply
      // does not tell them apart.
      EXPECT_EQ(login.error().message, "invalid demo credentials") << label;
      continue;
    }
    ASSERT_TRUE(login.has_value()) << label;
    EXPECT_EQ(login->user.username, c.wantUser) << label;
    EXPECT_EQ(login->user.name, c.wantName) << label;
    // The user handed back carries no password, even straight after a sign-in with it.
    EXPECT_EQ(login->user.password, "") << label;
    EXPECT_TRUE(isToken(login->token)) << label << ": " << login->token;
    EXPECT_EQ(auth.authenticated(login->token), c.wantUser) << label;
  }
}

TEST(DemoAuthLogin, AnAccountWithoutAPasswordNeverSignsIn) {
  // No passwords at all are supplied here, so neither an empty nor a blank one may count as a
  // match for the missing entry.
  DemoAuth auth({});
  for (const char* name : {"zadu", "tux", "gopher"}) {
    EXPECT_FALSE(auth.login(name, "").has_value()) << name;
    EXPECT_FALSE(auth.login(name, " ").has_value()) << name;
  }
}

TEST(DemoAuthLogin, AFailingRandomSourceOpensNoSession) {
  // The source fills the buffer and then reports failure: the token it would have made must not
  // open a session.
  DemoAuth auth({{"zadu", "pw"}}, [](std::span<unsigned char> bytes) -> Status {
    std::fill(bytes.begin(), bytes.end(), 0xab);
    return fail("getrandom: resource temporarily unavailable");
  });
  // Name and password are right, so only the random source can make this fail, and its own message
  // must come through.
  const auto login = auth.login("zadu", "pw");
  ASSERT_FALSE(login.has_value());
  EXPECT_EQ(login.error().message, "getrandom: resource temporarily unavailable");
  // Login returned no token, so the one it would have issued is rebuilt by hand: 24 bytes of 0xab,
  // written as "ab" 24 times.
  std::string wouldBe;
  for (int i = 0; i < 24; ++i) wouldBe += "ab";
  EXPECT_EQ(auth.authenticated(wouldBe), "");
}

// A source that writes 0x00, 0x01, ... into the buffer it is given.
Status countingBytes(std::span<unsigned char> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  return {};
}

TEST(DemoAuthLogin, TheTokenIsEveryRandomByteInHexadecimal) {
  DemoAuth auth({{"zadu", "pw"}}, countingBytes);
  const auto login = auth.login("zadu", "pw");
  ASSERT_TRUE(login.has_value());
  // Bytes 0x00 to 0x17 in order: a dropped leading zero, a skipped byte or a swapped pair of
  // digits would show.
  EXPECT_EQ(login->token, "000102030405060708090a0b0c0d0e0f1011121314151617");
}

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point at{std::chrono::hours(1)};
  // The reader keeps a pointer to this clock, so the clock must outlive the registry that uses it
  // and must not be moved; tests declare it first for that reason.
  SteadyClock reader() {
    return [this] { return at; };
  }
};

TEST(DemoAuthThrottle, FiveFailuresWithinAMinuteRefuseTheAccountUntilTheMinuteHasPassed) {
  using std::chrono::seconds;
  ManualClock clock;
  ::testing::internal::CaptureStderr();
  DemoAuth auth({{"zadu", "zadu-pw"}, {"tux", "tux-pw"}}, secureRandom, clock.reader());
  for (int i = 0; i < 5; ++i) {
    // The fifth failure still gets the ordinary message; the refusals start with the attempt after
    // it.
    EXPECT_EQ(auth.login("zadu", "guess-" + std::to_string(i)).error().message,
              "invalid demo credentials");
    clock.at += seconds(10);  // the last failure 40 s after the first
  }
  // 50 s after the first failure: the right password is refused too, for the 10 s left.
  for (const char* password : {"zadu-pw", "guess"}) {
    // The name is normalised before failures are counted, so another spelling of it does not get a
    // fresh allowance.
    const auto refused = auth.login(" ZADU ", password);
    ASSERT_FALSE(refused.has_value()) << password;
    EXPECT_EQ(refused.error().message, "too many attempts");
    EXPECT_EQ(refused.error().retryAfter, seconds(10));
  }
  EXPECT_TRUE(auth.login("tux", "tux-pw").has_value()) << "another account is not affected";
  clock.at += seconds(9) + std::chrono::milliseconds(500);
  // 59.5 s after the first failure, half a second is left. The two refused attempts above did not
  // count as failures, or the wait would have grown.
  EXPECT_EQ(auth.login("zadu", "zadu-pw").error().retryAfter, seconds(1)) << "rounded up";

  // The first failure is a minute old: one more try, and it may succeed.
  clock.at += std::chrono::milliseconds(500);
  EXPECT_TRUE(auth.login("zadu", "zadu-pw").has_value());
  // A success does not forget the other four; the next failure refuses again until the second
  // failure is a minute old.
  EXPECT_EQ(auth.login("zadu", "wrong").error().message, "invalid demo credentials");
  // The failures that still count are those at 10, 20, 30, 40 and 60 s. The one at 10 s is a
  // minute old at 70 s, which leaves 10 s.
  EXPECT_EQ(auth.login("zadu", "zadu-pw").error().retryAfter, seconds(10));

  // Six lines are expected: the five guesses and "wrong". The four refused attempts add none.
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Each failure once, by the account's name; never a password, never a refused attempt.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << log;
  EXPECT_EQ(log.find("demo sign-in failed for \"zadu\""), log.find("demo sign-in failed"));
  for (const char* secret : {"guess", "zadu-pw", "wrong"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
  }
}

TEST(DemoAuthThrottle, NamesOfNoAccountAreLoggedEscapedAndAtMostOnceASecond) {
  ::testing::internal::CaptureStderr();
  // This registry runs on the real clock, so the loop may cross from one second into the next;
  // hence up to two lines are allowed below.
  DemoAuth auth(std::map<std::string, std::string>{{"zadu", "zadu-pw"}});
  for (int i = 0; i < 50; ++i) {
    // All 50 attempts get the ordinary message: a name of no account is not throttled as an
    // account is.
    EXPECT_EQ(auth.login("bad\r\nname\"" + std::string(100, 'x'), "pw").error().message,
              "invalid demo credentials");
  }
  EXPECT_TRUE(auth.login("zadu", "zadu-pw").has_value());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 2) << log;
  // The line break and the quote in the name appear as escapes, so a name can neither start a log
  // line of its own nor close its quotes early.
  EXPECT_NE(log.find(R"("bad\x0d\x0aname\x22xxx)"), std::string::npos) << log;
  EXPECT_EQ(log.find(std::string(100, 'x')), std::string::npos) << "cut short: " << log;
}

TEST(DemoAuthSessions, BeyondTheMostLiveSessionsTheOldestEnds) {
  DemoAuth auth(std::map<std::string, std::string>{{"zadu", "pw"}});
  const std::string first = auth.login("zadu", "pw").value().token;
  const std::string second = auth.login("zadu", "pw").value().token;
  // With the two above, this fills the registry to exactly kMostSessions, and the first session
  // must still be open.
  for (std::size_t i = 2; i < kMostSessions; ++i) ASSERT_TRUE(auth.login("zadu", "pw"));
  EXPECT_EQ(auth.authenticated(first), "zadu");
  const std::string newest = auth.login("zadu", "pw").value().token;
  // The oldest is judged by sign-in, not by use: `first` was used a moment ago and still ends,
  // while `second`, unused until now, lives on.
  EXPECT_EQ(auth.authenticated(first), "");
  EXPECT_EQ(auth.authenticated(second), "zadu");
  EXPECT_EQ(auth.authenticated(newest), "zadu");
}

TEST(DemoAuthLogin, EverySignInOpensAnIndependentSession) {
  DemoAuth auth = registry();
  const auto first = auth.login("zadu", "zadu-Pass");
  const auto second = auth.login("zadu", "zadu-Pass");
  const auto other = auth.login("tux", "tux pass");
  ASSERT_TRUE(first && second && other);
  // A second sign-in to the same account neither reuses nor ends the first session.
  EXPECT_NE(first->token, second->token);
  EXPECT_EQ(auth.authenticated(first->token), "zadu");
  EXPECT_EQ(auth.authenticated(second->token), "zadu");
  EXPECT_EQ(auth.authenticated(other->token), "tux");
}

TEST(DemoAuthAuthenticated, TrimsWhiteSpaceAndMatchesExactly) {
  DemoAuth auth = registry();
  const auto login = auth.login("zadu", "zadu-Pass");
  ASSERT_TRUE(login);
  const std::string token = login->token;
  std::string upper = token;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  ASSERT_NE(upper, token);  // 48 hex digits without a letter are beyond chance

  EXPECT_EQ(auth.authenticated(" \t" + token + "\r\n"), "zadu");
  // The blanks are U+00A0 before and U+3000 after the token, in UTF-8: trimming goes beyond ASCII.
  EXPECT_EQ(auth.authenticated("\xC2\xA0" + token + "\xE3\x80\x80"), "zadu");
  // One digit too few, one too many and the upper-case form all fail. "Bearer " is not stripped
  // here, so a caller must pass the bare token.
  for (const std::string& refused : {std::string(), std::string("  \t "), upper,
                                     token.substr(0, 47), token + "0", "Bearer " + token}) {
    EXPECT_EQ(auth.authenticated(refused), "") << "'" << refused << "'";
  }
}

TEST(DemoAuthUsers, ListsTheAccountsInOrderWithoutPasswords) {
  DemoAuth auth = registry();
  std::vector<DemoUser> users = auth.accounts();
  ASSERT_EQ(users.size(), 3u);
  // The expected order is not alphabetical, so a list sorted by name would fail. gopher is listed
  // although it cannot sign in.
  const char* names[][2] = {{"zadu", "Zadu"}, {"tux", "Tux"}, {"gopher", "Gopher"}};
  for (std::size_t i = 0; i < users.size(); ++i) {
    EXPECT_EQ(users[i].username, names[i][0]);
    EXPECT_EQ(users[i].name, names[i][1]);
    EXPECT_EQ(users[i].password, "");
  }

  // The list is the caller's own: changing it leaves the registry as it was.
  users[0].username = "mallory";
  users[0].password = "x";
  users.pop_back();
  const std::vector<DemoUser> again = auth.accounts();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].username, "zadu");
  EXPECT_EQ(again[0].password, "");
  EXPECT_FALSE(auth.login("mallory", "x").has_value());
  EXPECT_TRUE(auth.login("zadu", "zadu-Pass").has_value());
}

TEST(DemoAuthConcurrency, ManyThreadsSignInAndAuthenticate) {
  DemoAuth auth = registry();
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  // Sized before the threads start: each thread then writes only to its own element, so neither
  // vector needs a lock.
  std::vector<std::vector<std::string>> tokens(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      const bool zadu = t % 2 == 0;
      for (int i = 0; i < kRounds; ++i) {
        const auto login = zadu ? auth.login("zadu", "zadu-Pass") : auth.login("TUX", "tux pass");
        if (!login || auth.authenticated(login->token) != (zadu ? "zadu" : "tux")) ++failures[t];
        if (login) tokens[t].push_back(login->token);
        // The result is dropped; the call is there to read the accounts while other threads sign
        // in.
        auth.accounts();
        // Wrong guesses on an account of their own: after a few they are refused unchecked.
        if (auth.login("gopher", "wrong").has_value()) ++failures[t];
      }
    });
  }
  // The results may be read only after every thread has ended.
  for (std::thread& thread : threads) thread.join();

  std::set<std::string> distinct;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    for (const std::string& token : tokens[t]) {
      distinct.insert(token);
      // All 1600 sessions must still be open, so kThreads * kRounds may not exceed kMostSessions.
      EXPECT_EQ(auth.authenticated(token), t % 2 == 0 ? "zadu" : "tux");
    }
  }
  // 8 threads of 200 rounds make 1600 tokens. A repeated token or a failed sign-in would lower the
  // count.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kRounds));
}

// Two instances' registries over shared sessions that the test holds, on a clock it moves.
class DemoAuthShared : public ::testing::Test {
 protected:
  // Each call makes a further instance with its own memory of tokens; the sessions in `shared` and
  // the clock are common to all of them.
  std::unique_ptr<DemoAuth> instance() {
    auto auth = std::make_unique<DemoAuth>(std::map<std::string, std::string>{{"zadu", "pw"}},
                                           secureRandom, clock.reader());
    auth->shareSessions(shared);
    return auth;
  }
  static std::string signIn(DemoAuth& auth) { return auth.login("zadu", "pw").value().token; }
  // A token such as a sign-in issues, which no sign-in did.
  static std::string invented(unsigned n) {
    // 48 digits and the terminating zero; the format pads `n` with leading zeros to the full
    // width.
    char digits[49];
    std::snprintf(digits, sizeof digits, "%048x", n);
    return digits;
  }

  ManualClock clock;
  std::shared_ptr<testing::SharedSessionsDouble> shared =
      std::make_shared<testing::SharedSessionsDouble>();
};

TEST_F(DemoAuthShared, EachInventedTokenIsAskedAboutOnceAndNoOtherTextAtAll) {
  using std::chrono::seconds;
  const auto auth = instance();
  for (int round = 0; round < 3; ++round) {
    for (unsigned n = 0; n < 50; ++n) EXPECT_EQ(auth->authenticated(invented(n)), "") << n;
  }
  // 150 questions led to 50 lookups: the second and third rounds were answered from memory.
  EXPECT_EQ(shared->finds, 50);
  EXPECT_FALSE(auth->needsLookup(invented(7)));
  // Texts that no sign-in issues are never asked about.
  for (const std::string& text : {std::string(48, 'A'), std::string(47, '0'), std::string(49, '0'),
                                  std::string(48, 'g'), "Bearer " + invented(1), std::string()}) {
    EXPECT_FALSE(auth->needsLookup(text)) << text;
    EXPECT_EQ(auth->authenticated(text), "") << text;
  }
  EXPECT_EQ(shared->finds, 50);

  // Remembered for a while, then asked about once more.
  clock.at += kUnknownTokenMemory - seconds(2);
  EXPECT_FALSE(auth->needsLookup(invented(7)));
  clock.at += seconds(2);
  EXPECT_TRUE(auth->needsLookup(invented(7)));
  EXPECT_EQ(auth->authenticated(invented(7)), "");
  // Only the call to authenticated asked: needsLookup tells whether a lookup is due without making
  // one.
  EXPECT_EQ(shared->finds, 51);
}

TEST_F(DemoAuthShared, TheNewestUnknownTokensAreRememberedAndNoMore) {
  const auto auth = instance();
  // The loop includes its bound and so invents one token more than are remembered, which pushes
  // out the oldest, number 0, and no other.
  for (unsigned n = 0; n <= kMostUnknownTokens; ++n)
    ASSERT_EQ(auth->authenticated(invented(n)), "");
  EXPECT_TRUE(auth->needsLookup(invented(0)));
  EXPECT_FALSE(auth->needsLookup(invented(1)));
  EXPECT_FALSE(auth->needsLookup(invented(kMostUnknownTokens)));
}

TEST_F(DemoAuthShared, AFoundSessionIsTrustedForAWhileSoASignOutElsewhereEndsItThen) {
  using std::chrono::seconds;
  const auto issuer = instance();
  const auto other = instance();
  const std::string token = signIn(*issuer);
  // The issuer knows its own session without asking; the other instance must look it up once.
  EXPECT_FALSE(issuer->needsLookup(token));
  EXPECT_TRUE(other->needsLookup(token));
  EXPECT_EQ(other->authenticated(token), "zadu");
  EXPECT_EQ(shared->finds, 1);

  ASSERT_EQ(issuer->logout(token), true);
  // The sign-out takes effect at once where it was made. The other instance goes on accepting the
  // token until its trust runs out.
  EXPECT_EQ(issuer->authenticated(token), "");
  clock.at += kSharedSessionTrust - seconds(2);
  EXPECT_FALSE(other->needsLookup(token));
  EXPECT_EQ(other->authenticated(token), "zadu") << "taken on trust";
  // A moment before it falls due, a request with it is already one that may wait, so that the
  // answer never asks where it may not.
  clock.at += seconds(1);
  EXPECT_TRUE(other->needsLookup(token));
  EXPECT_EQ(other->authenticated(token), "zadu");
  EXPECT_EQ(shared->finds, 1);
  clock.at += seconds(1);
  EXPECT_TRUE(other->needsLookup(token));
  // The trust is used up, so this call asks, and the shared sessions no longer hold the token.
  EXPECT_EQ(other->authenticated(token), "");
  EXPECT_FALSE(other->needsLookup(token)) << "remembered as opening none";
  // A second sign-out is no error: false says that there was no session left to end.
  EXPECT_EQ(issuer->logout(token), false);
}

TEST_F(DemoAuthShared, AFoundSessionEndsWhenItsTimeIsUpWithoutAsking) {
  const std::string token = invented(99);
  // Put straight into the double, with 10 s to live. The name comes from the shared session: tux
  // has no password in this registry.
  shared->held[token] = {"tux", std::chrono::seconds(10)};
  const auto auth = instance();
  EXPECT_EQ(auth->authenticated(token), "tux");
  clock.at += std::chrono::seconds(10);
  // The time left was learned with the session, so its end is known here and needs no second
  // lookup.
  EXPECT_FALSE(auth->needsLookup(token));
  EXPECT_EQ(auth->authenticated(token), "");
  EXPECT_EQ(shared->finds, 1);
}

TEST_F(DemoAuthShared, UnreachableSessionsLeaveKnownOnesOpenAndOthersUnchecked) {
  const auto issuer = instance();
  const auto other = instance();
  const std::string known = signIn(*issuer);
  // `other` is not shown this token before the outage, so it has nothing to fall back on.
  const std::string unseen = signIn(*issuer);
  ASSERT_EQ(other->authenticated(known), "zadu");

  shared->down = true;
  clock.at += kSharedSessionTrust;  // due to be asked about again
  // The lookup that is now due cannot be made, and the session found earlier stays open rather
  // than signing its user out.
  EXPECT_EQ(other->authenticated(known), "zadu");
  const auto unchecked = other->authenticated(unseen);
  ASSERT_FALSE(unchecked);
  // An error instead of an empty name: the token may well be good, so the caller must not treat it
  // as refused.
  EXPECT_EQ(unchecked.error().kind, ErrorKind::Unavailable);
  // Text that cannot be a token needs no lookup, so it gets its plain answer even now.
  EXPECT_EQ(other->authenticated("not a token"), "");
  // A sign-out that cannot reach them ends nothing.
  const auto notEnded = issuer->logout(known);
  ASSERT_FALSE(notEnded);
  EXPECT_EQ(notEnded.error().kind, ErrorKind::Unavailable);
  EXPECT_EQ(issuer->authenticated(known), "zadu");
  EXPECT_EQ(other->authenticated(known), "zadu");

  shared->down = false;
  // The failed lookup was not remembered as an unknown token, or this valid session would still be
  // turned away.
  EXPECT_EQ(other->authenticated(unseen), "zadu");
}

}  // namespace
}  // namespace vemra
