/*
 * Exercises DemoAuth on its own, without shared sessions: signing in, recognising tokens and
 * listing accounts. Login normalises the name, checks the password and hands out a token, which
 * Authenticated turns back into the user name; an empty string means the token opens nothing. Each
 * test builds its own registry, so no state passes between tests. One test replaces the random
 * source to reach the path where no token can be made, and the last one shares a single registry
 * between threads.
 */
#include "service/demo_auth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vemra {
namespace {

// gopher is given an explicitly empty password: it must behave as if none was supplied.
DemoAuth registry() {
  return DemoAuth({{"zadu", "zadu-Pass"}, {"tux", "tux pass"}, {"gopher", ""}});
}

// 48 lower-case hex digits are 24 bytes at two digits each; upper-case digits are refused because
// token lookup is case-sensitive.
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
  // The name is trimmed and lower-cased before the lookup, but the password must match exactly: "
  // ZADU \t" signs in as zadu, while the right password with blanks around it, one letter short or
  // one letter long fails. Blanks inside a name are not removed, so "za du" is unknown.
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
    const auto login = auth.Login(c.username, c.password);
    const std::string label = std::string("'") + c.username + "' / '" + c.password + "'";
    if (c.wantUser == nullptr) {
      ASSERT_FALSE(login.has_value()) << label;
      // An unknown name and a wrong password give the same message, so the answer does not reveal
      // which accounts exist.
      EXPECT_EQ(login.error().message, "invalid demo credentials") << label;
      continue;
    }
    ASSERT_TRUE(login.has_value()) << label;
    EXPECT_EQ(login->user.Username, c.wantUser) << label;
    EXPECT_EQ(login->user.Name, c.wantName) << label;
    EXPECT_EQ(login->user.Password, "") << label;
    EXPECT_TRUE(isToken(login->token)) << label << ": " << login->token;
    EXPECT_EQ(auth.Authenticated(login->token), c.wantUser) << label;
  }
}

TEST(DemoAuthLogin, AnAccountWithoutAPasswordNeverSignsIn) {
  // No account has a password entry here, whereas registry() gives gopher an empty one. A missing
  // entry must not compare equal to an empty or blank input.
  DemoAuth auth({});
  for (const char* name : {"zadu", "tux", "gopher"}) {
    EXPECT_FALSE(auth.Login(name, "").has_value()) << name;
    EXPECT_FALSE(auth.Login(name, " ").has_value()) << name;
  }
}

TEST(DemoAuthLogin, AFailingRandomSourceOpensNoSession) {
  // The source fills the buffer and then reports failure: the token it would have made must not
  // open a session.
  DemoAuth auth({{"zadu", "pw"}}, [](std::span<unsigned char> bytes) -> Status {
    std::fill(bytes.begin(), bytes.end(), 0xab);
    return fail("getrandom: resource temporarily unavailable");
  });
  const auto login = auth.Login("zadu", "pw");
  ASSERT_FALSE(login.has_value());
  // The credentials are right, so the sign-in gets as far as the random source, and the source's
  // own error reaches the caller instead of the credentials message.
  EXPECT_EQ(login.error().message, "getrandom: resource temporarily unavailable");
  // The byte 0xab is written as "ab", so 24 of them would make this 48-digit token.
  std::string wouldBe;
  for (int i = 0; i < 24; ++i) wouldBe += "ab";
  EXPECT_EQ(auth.Authenticated(wouldBe), "");
}

TEST(DemoAuthLogin, EverySignInOpensAnIndependentSession) {
  DemoAuth auth = registry();
  const auto first = auth.Login("zadu", "zadu-Pass");
  const auto second = auth.Login("zadu", "zadu-Pass");
  const auto other = auth.Login("tux", "tux pass");
  ASSERT_TRUE(first && second && other);
  EXPECT_NE(first->token, second->token);
  // The first token must survive the second sign-in: a new session is added and does not replace
  // the user's earlier one.
  EXPECT_EQ(auth.Authenticated(first->token), "zadu");
  EXPECT_EQ(auth.Authenticated(second->token), "zadu");
  EXPECT_EQ(auth.Authenticated(other->token), "tux");
}

TEST(DemoAuthAuthenticated, TrimsWhiteSpaceAndMatchesExactly) {
  DemoAuth auth = registry();
  const auto login = auth.Login("zadu", "zadu-Pass");
  ASSERT_TRUE(login);
  const std::string token = login->token;
  std::string upper = token;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  ASSERT_NE(upper, token);  // 48 hex digits without a letter are beyond chance

  EXPECT_EQ(auth.Authenticated(" \t" + token + "\r\n"), "zadu");
  // These are U+00A0 and U+3000, so trimming covers Unicode blanks as well as ASCII ones.
  EXPECT_EQ(auth.Authenticated("\xC2\xA0" + token + "\xE3\x80\x80"), "zadu");
  // Only surrounding blanks are forgiven. A change of case, 47 or 49 digits, or a "Bearer " prefix
  // makes it another token; a caller reading a header must strip the scheme first.
  for (const std::string& refused : {std::string(), std::string("  \t "), upper,
                                     token.substr(0, 47), token + "0", "Bearer " + token}) {
    EXPECT_EQ(auth.Authenticated(refused), "") << "'" << refused << "'";
  }
}

TEST(DemoAuthUsers, ListsTheAccountsInOrderWithoutPasswords) {
  DemoAuth auth = registry();
  std::vector<DemoUser> users = auth.Users();
  ASSERT_EQ(users.size(), 3u);
  // This order is not alphabetical, so building the list from a map sorted by name would break it.
  const char* names[][2] = {{"zadu", "Zadu"}, {"tux", "Tux"}, {"gopher", "Gopher"}};
  for (std::size_t i = 0; i < users.size(); ++i) {
    EXPECT_EQ(users[i].Username, names[i][0]);
    EXPECT_EQ(users[i].Name, names[i][1]);
    EXPECT_EQ(users[i].Password, "");
  }

  // The list is the caller's own: changing it leaves the registry as it was.
  users[0].Username = "mallory";
  users[0].Password = "x";
  users.pop_back();
  const std::vector<DemoUser> again = auth.Users();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].Username, "zadu");
  EXPECT_EQ(again[0].Password, "");
  EXPECT_FALSE(auth.Login("mallory", "x").has_value());
  EXPECT_TRUE(auth.Login("zadu", "zadu-Pass").has_value());
}

TEST(DemoAuthConcurrency, ManyThreadsSignInAndAuthenticate) {
  DemoAuth auth = registry();
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  // Sized before the threads start, and each thread touches only its own element, so the test
  // needs no lock for its results.
  std::vector<std::vector<std::string>> tokens(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const bool zadu = t % 2 == 0;
      for (int i = 0; i < kRounds; ++i) {
        const auto login = zadu ? auth.Login("zadu", "zadu-Pass") : auth.Login("TUX", "tux pass");
        if (!login || auth.Authenticated(login->token) != (zadu ? "zadu" : "tux")) ++failures[t];
        if (login) tokens[t].push_back(login->token);
        auth.Users();
        if (auth.Login("zadu", "wrong").has_value()) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::set<std::string> distinct;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    for (const std::string& token : tokens[t]) {
      distinct.insert(token);
      EXPECT_EQ(auth.Authenticated(token), t % 2 == 0 ? "zadu" : "tux");
    }
  }
  // 8 threads x 200 rounds make 1600 tokens; a repeated token or a failed sign-in would leave the
  // set smaller.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kRounds));
}

}  // namespace
}  // namespace vemra
