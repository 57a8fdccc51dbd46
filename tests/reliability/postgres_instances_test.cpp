// Several instances of the executable on one database, and the database failing under them: an
// edit through one is read through the others within a second, a token from one opens the
// session on all, concurrent editors lose nothing, and a database that stops, restarts, stalls or
// drops the notification connection costs no answered update and no read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "content/content.hpp"
#include "content/seed.hpp"
#include "reliability/server_harness.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"

namespace vemra::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Libpq sends a password only when the server asks, which a trusting test cluster never does:
// the URL holds one so that the log can be searched for it.
constexpr const char* kPassword = "hunter2-Secret";

std::string editBody(const std::string& title) {
  return R"({"title":")" + title + R"(","body":"body of )" + title + R"(","status":"published"})";
}

// The seed's articles of one author, in catalogue order.
std::vector<std::string> articlesBy(std::string_view author) {
  std::vector<std::string> slugs;
  for (const Content& c : seedCatalogue()) {
    if (c.author == author) slugs.push_back(c.slug);
  }
  return slugs;
}

std::string titleOf(const HttpReply& reply) {
  static const std::regex title(R"re("title":"([^"]*)")re");
  std::smatch m;
  return std::regex_search(reply.body, m, title) ? m[1].str() : "";
}

// Polls until `done` or the timeout; whether it got done.
bool within(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::size_t countOf(const std::string& log, const std::string& text) {
  std::size_t n = 0;
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// One save of a stream and the status it was answered with (0: no answer).
struct Save {
  std::string title;
  int status = 0;
};

// What a history of the titles saved one after another cannot be explained by: an entry that is
// no save in its place (each save appears at most once, in the order sent) or one that was
// refused, or an answered save that is missing. A save answered 503 or not at all may be there or
// not: the database may have committed it while the connection that would have said so was lost.
// Empty when the history is explained.
std::string unexplainedHistory(const std::vector<std::string>& history,
                               const std::vector<Save>& saves) {
  auto next = saves.begin();
  for (const std::string& title : history) {
    next = std::find_if(next, saves.end(), [&](const Save& save) { return save.title == title; });
    if (next == saves.end())
      return "the history holds " + title + ", which is no save in its place";
    if (next->status != 200 && next->status != 503 && next->status != 0) {
      return "the history holds " + title + ", refused with " + std::to_string(next->status);
    }
    ++next;
  }
  for (const Save& save : saves) {
    if (save.status == 200 &&
        std::find(history.begin(), history.end(), save.title) == history.end())
      return "the answered save " + save.title + " is missing";
  }
  return "";
}

class Instances : public FreshDatabase {
 protected:
  void SetUp() override {
    ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set";
    ASSERT_NO_FATAL_FAILURE(FreshDatabase::SetUp());
  }

  std::map<std::string, std::string> env() const {
    return {{"VEMRA_STORE", "postgres"},
            {"VEMRA_POSTGRES_URL", url + " password=" + kPassword},
            {"VEMRA_DEMO_PASSWORD_ZADU", "zadu-pw"},
            {"VEMRA_DEMO_PASSWORD_TUX", "tux-pw"},
            {"VEMRA_EDITORS", "tux"}};
  }
  std::unique_ptr<RunningServer> instance() const {
    auto server = std::make_unique<RunningServer>(env());
    EXPECT_TRUE(server->ready());
    return server;
  }

  // The slug and title of every revision an update appended, in sequence order.
  std::vector<std::pair<std::string, std::string>> history() {
    auto conn = connect();
    auto rows = conn.query(
        "SELECT slug, record::json->>'title' FROM revisions WHERE record IS NOT NULL ORDER BY seq");
    EXPECT_TRUE(rows) << rows.error().message;
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; rows && i < rows->count(); ++i) {
      out.emplace_back(rows->text(i, 0), rows->text(i, 1));
    }
    return out;
  }
};

TEST_F(Instances, AnEditThroughOneIsReadThroughTheOtherWithATokenFromEither) {
  const auto first = instance();
  const auto second = instance();
  ASSERT_TRUE(first->ready() && second->ready());
  const std::string slug = articlesBy("zadu").front();
  const std::string token = first->signIn("zadu", "zadu-pw");
  ASSERT_FALSE(token.empty());

  // Issued by the first, accepted by the second.
  ASSERT_EQ(
      second->send("PUT", "/api/content/" + slug, bearer(token), editBody("via second")).status,
      200);
  EXPECT_TRUE(
      within(1s, [&] { return titleOf(first->get("/api/content/" + slug)) == "via second"; }));
  ASSERT_EQ(first->send("PUT", "/api/content/" + slug, bearer(token), editBody("via first")).status,
            200);
  // The instance that answered shows its own change at once.
  EXPECT_EQ(titleOf(first->get("/api/content/" + slug)), "via first");
  EXPECT_TRUE(
      within(1s, [&] { return titleOf(second->get("/api/content/" + slug)) == "via first"; }));
  EXPECT_EQ(first->get("/api/content?limit=3").body, second->get("/api/content?limit=3").body);

  const std::string log = first->killAndReadLog();
  EXPECT_THAT(log, HasSubstr("VEMRA store: postgres (host "));
  EXPECT_THAT(log, Not(HasSubstr(kPassword)));
}

TEST_F(Instances, ACreationOrRetirementThroughOneIsSeenOnTheOtherAndASlugIsTakenOnce) {
  const auto first = instance();
  const auto second = instance();
  ASSERT_TRUE(first->ready() && second->ready());
  const std::string auth = bearer(first->signIn("zadu", "zadu-pw"));

  ASSERT_EQ(first->send("POST", "/api/content", auth, editBody("Fresh on first")).status, 201);
  EXPECT_TRUE(within(
      1s, [&] { return titleOf(second->get("/api/content/fresh-on-first")) == "Fresh on first"; }));
  ASSERT_EQ(second->send("DELETE", "/api/content/fresh-on-first", auth).status, 204);
  EXPECT_TRUE(within(1s, [&] { return first->get("/api/content/fresh-on-first").status == 404; }));
  // Each instance lists the revisions the other committed, from its own memory: to the author,
  // the history of a deleted article being theirs alone.
  const HttpReply life = second->send("GET", "/api/content/fresh-on-first/revisions", auth);
  EXPECT_THAT(life.body, HasSubstr(R"("operation":"deleted")"));
  EXPECT_THAT(life.body, HasSubstr(R"("operation":"created")"));
  EXPECT_EQ(first->send("GET", "/api/content/fresh-on-first/revisions", auth).body, life.body);
  EXPECT_EQ(first->get("/api/content/fresh-on-first/revisions").status, 404);
  // An instance started later reads the same history from the database.
  EXPECT_EQ(instance()->send("GET", "/api/content/fresh-on-first/revisions", auth).body, life.body);
  // Brought back through the first, it is back on the second, with the same id.
  const HttpReply back = first->send("POST", "/api/content/fresh-on-first/revisions", auth);
  ASSERT_EQ(back.status, 201) << back.body;
  EXPECT_TRUE(
      within(1s, [&] { return second->get("/api/content/fresh-on-first").body == back.body; }));

  // The same given slug through both at once: one takes it, the other is told it is taken.
  const std::string body = R"({"slug":"contested","title":"T","body":"B"})";
  unsigned statuses[2] = {0, 0};
  std::thread racers[2];
  const RunningServer* servers[2] = {first.get(), second.get()};
  for (int i = 0; i < 2; ++i) {
    racers[i] = std::thread(
        [&, i] { statuses[i] = servers[i]->send("POST", "/api/content", auth, body).status; });
  }
  for (auto& t : racers) t.join();
  EXPECT_EQ(std::multiset<unsigned>(std::begin(statuses), std::end(statuses)),
            (std::multiset<unsigned>{201, 409}));
  EXPECT_TRUE(within(1s, [&] {
    return first->get("/api/content?limit=100").body == second->get("/api/content?limit=100").body;
  }));
}

TEST_F(Instances, APurgeThroughOneLeavesNothingOfTheSlugOnTheOtherOrInTheDatabase) {
  const auto first = instance();
  const auto second = instance();
  ASSERT_TRUE(first->ready() && second->ready());
  const std::string author = bearer(first->signIn("zadu", "zadu-pw"));
  const std::string editor = bearer(first->signIn("tux", "tux-pw"));
  const std::string slug = articlesBy("zadu").front();
  ASSERT_EQ(first->send("PUT", "/api/content/" + slug, author, editBody("to go")).status, 200);
  EXPECT_TRUE(within(1s, [&] { return titleOf(second->get("/api/content/" + slug)) == "to go"; }));

  EXPECT_EQ(second->send("DELETE", "/api/content/" + slug + "/revisions", author).status, 403);
  ASSERT_EQ(second->send("DELETE", "/api/content/" + slug + "/revisions", editor).status, 204);
  EXPECT_TRUE(within(1s, [&] {
    return first->send("GET", "/api/content/" + slug + "/revisions", editor).status == 404;
  }));
  EXPECT_EQ(first->get("/api/content/" + slug).status, 404);
  EXPECT_EQ(first->get("/api/content?limit=100").body, second->get("/api/content?limit=100").body);
  // The database keeps only the tombstone: no row and no revision that holds the article.
  auto conn = connect();
  auto rows = conn.query(
      "SELECT (SELECT count(*) FROM articles WHERE slug = $1),"
      " (SELECT count(*) FROM revisions WHERE slug = $1 AND operation <> 'purged'),"
      " (SELECT count(*) FROM revisions WHERE snapshot LIKE '%' || $1 || '%'),"
      " (SELECT count(*) FROM revisions WHERE slug = $1 AND operation = 'purged')",
      {slug});
  ASSERT_TRUE(rows) << rows.error().message;
  std::string counts;
  for (int column = 0; column < 4; ++column) counts += rows->text(0, column);
  EXPECT_EQ(counts, "0001");
  // An instance started later never sees it either, and the slug is free again.
  const auto third = instance();
  EXPECT_EQ(third->send("GET", "/api/content/" + slug + "/revisions", editor).status, 404);
  EXPECT_EQ(third->send("POST", "/api/content/" + slug + "/revisions", editor).status, 404);
  const std::string again =
      R"({"slug":")" + slug + R"(","title":"Again","body":"B","status":"published"})";
  EXPECT_EQ(third->send("POST", "/api/content", author, again).status, 201);
  EXPECT_TRUE(within(1s, [&] { return titleOf(first->get("/api/content/" + slug)) == "Again"; }));
  EXPECT_THAT(second->killAndReadLog(), HasSubstr("VEMRA content purged: " + slug + " by tux"));
}

TEST_F(Instances, EditorsOnBothLoseNoUpdateAndTheHistoryHoldsEachOnceInOrder) {
  const auto first = instance();
  const auto second = instance();
  ASSERT_TRUE(first->ready() && second->ready());
  const std::vector<std::string> all = articlesBy("zadu");
  const std::vector<std::string> slugs(all.begin(), all.begin() + 2);
  // Two editors on each instance, all on the same two articles.
  struct Editor {
    const RunningServer* server;
    std::string name;
    std::vector<std::pair<std::string, std::string>> accepted;  // slug, title, in sending order
  };
  std::vector<Editor> editors = {{first.get(), "a1", {}},
                                 {first.get(), "a2", {}},
                                 {second.get(), "b1", {}},
                                 {second.get(), "b2", {}}};
  std::vector<std::thread> threads;
  for (Editor& e : editors) {
    threads.emplace_back([&e, &slugs] {
      const std::string auth = bearer(e.server->signIn("zadu", "zadu-pw"));
      for (int i = 0; i < 40; ++i) {
        const std::string& slug = slugs[i % slugs.size()];
        const std::string title = e.name + "-" + std::to_string(i);
        const HttpReply reply =
            e.server->send("PUT", "/api/content/" + slug, auth, editBody(title));
        EXPECT_EQ(reply.status, 200) << reply.body;
        if (reply.status == 200) e.accepted.emplace_back(slug, title);
      }
    });
  }
  for (auto& t : threads) t.join();

  const auto revisions = history();
  std::multiset<std::pair<std::string, std::string>> inHistory(revisions.begin(), revisions.end());
  std::size_t accepted = 0;
  for (const Editor& e : editors) {
    accepted += e.accepted.size();
    for (const auto& edit : e.accepted) EXPECT_EQ(inHistory.count(edit), 1u) << edit.second;
    // An editor waits for each answer, so its edits were committed in the order it sent them.
    std::vector<std::pair<std::string, std::string>> mine;
    for (const auto& r : revisions) {
      if (r.second.starts_with(e.name + "-")) mine.push_back(r);
    }
    EXPECT_EQ(mine, e.accepted);
  }
  EXPECT_EQ(revisions.size(), accepted);
  // Both instances end on the last revision of each article.
  for (const std::string& slug : slugs) {
    std::string last;
    for (const auto& r : revisions) {
      if (r.first == slug) last = r.second;
    }
    for (const auto* server : {first.get(), second.get()}) {
      EXPECT_TRUE(within(1s, [&] { return titleOf(server->get("/api/content/" + slug)) == last; }))
          << slug;
    }
  }
}

TEST_F(Instances, TwoStartingTogetherOnAnEmptyDatabaseFillItOnce) {
  std::unique_ptr<RunningServer> servers[2];
  std::thread starters[2];
  for (int i = 0; i < 2; ++i) starters[i] = std::thread([&, i] { servers[i] = instance(); });
  for (auto& t : starters) t.join();
  ASSERT_TRUE(servers[0]->ready() && servers[1]->ready());
  auto conn = connect();
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM articles"), std::to_string(seedCatalogue().size()));
  EXPECT_EQ(scalar(conn, "SELECT count(DISTINCT id) FROM articles"),
            std::to_string(seedCatalogue().size()));
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM categories"),
            scalar(conn, "SELECT count(DISTINCT slug) FROM categories"));
  EXPECT_EQ(servers[0]->get("/api/content?limit=20").body,
            servers[1]->get("/api/content?limit=20").body);
  EXPECT_EQ(servers[0]->get("/api/content/categories").body,
            servers[1]->get("/api/content/categories").body);
}

TEST_F(Instances, ADatabaseStoppedAndRestartedLosesNoAnsweredUpdateAndReadsGoOn) {
  const auto first = instance();
  const auto second = instance();
  ASSERT_TRUE(first->ready() && second->ready());
  const std::string slug = articlesBy("zadu").front();
  const std::string auth = bearer(first->signIn("zadu", "zadu-pw"));

  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, refused{0}, badReads{0}, reads{0};
  std::vector<Save> saves;
  std::string refusal;
  std::thread editor([&] {
    for (int i = 0; !stop; ++i) {
      const std::string title = "stream-" + std::to_string(i);
      const HttpReply reply = first->send("PUT", "/api/content/" + slug, auth, editBody(title));
      saves.push_back({title, reply.status});
      if (reply.status == 200) {
        ++answered;
      } else {
        if (refusal.empty()) refusal = std::to_string(reply.status) + " " + reply.body;
        ++refused;
        std::this_thread::sleep_for(20ms);
      }
    }
  });
  std::thread reader([&] {
    while (!stop) {
      for (const auto* server : {first.get(), second.get()}) {
        if (server->get("/api/content?limit=5").status != 200) ++badReads;
        ++reads;
      }
    }
  });

  ASSERT_TRUE(within(10s, [&] { return answered >= 20; }));
  ASSERT_TRUE(sharedCluster().stop());
  ASSERT_TRUE(within(10s, [&] { return refused >= 5; }));
  const HttpReply signIn =
      second->send("POST", "/api/auth/sudo", "", R"({"username":"zadu","password":"zadu-pw"})");
  EXPECT_EQ(signIn.status, 503);
  EXPECT_EQ(signIn.body, "{\"error\":\"store unavailable\"}\n");
  // A session issued before the outage still opens.
  EXPECT_THAT(first->get("/api/auth/session", auth).body, HasSubstr("\"username\":\"zadu\""));
  const int readsBefore = reads;
  std::this_thread::sleep_for(500ms);
  EXPECT_GT(reads, readsBefore) << "reads stalled while the database was down";
  ASSERT_TRUE(sharedCluster().start());
  // Back without a restart of the instances.
  const int answeredBefore = answered;
  EXPECT_TRUE(within(10s, [&] { return answered >= answeredBefore + 20; }));
  stop = true;
  editor.join();
  reader.join();

  EXPECT_EQ(refusal, "503 {\"error\":\"store unavailable\"}\n");
  EXPECT_EQ(badReads, 0);
  // Each instance follows again within about a second of the database coming back: the last
  // answered update reaches the second, and one through the second reaches the first.
  ASSERT_EQ(saves.back().status, 200);
  EXPECT_TRUE(within(
      2s, [&] { return titleOf(second->get("/api/content/" + slug)) == saves.back().title; }));
  saves.push_back(
      {"after the outage",
       second->send("PUT", "/api/content/" + slug, auth, editBody("after the outage")).status});
  ASSERT_EQ(saves.back().status, 200);
  EXPECT_TRUE(within(
      2s, [&] { return titleOf(first->get("/api/content/" + slug)) == "after the outage"; }));
  // Every answered update is in the history, in the order it was sent; a save answered 503 (or
  // not at all) during the outage may be there too, since its commit can have been lost with the
  // connection; nothing else may.
  std::vector<std::string> inHistory;
  for (const auto& r : history()) inHistory.push_back(r.second);
  EXPECT_EQ(unexplainedHistory(inHistory, saves), "");
  for (auto* server : {first.get(), second.get()}) {
    const std::string log = server->killAndReadLog();
    EXPECT_EQ(countOf(log, "lost the database"), 1u) << log;
    EXPECT_EQ(countOf(log, "is back"), 1u) << log;
    EXPECT_FALSE(logShowsAFault(log)) << log;
  }
}

TEST_F(Instances, InventedTokensWhileTheDatabaseStallsHoldUpNoReadAndUncheckedOnesAre503) {
  const auto first = instance();
  const auto second = instance();
  ASSERT_TRUE(first->ready() && second->ready());
  const std::string slug = articlesBy("zadu").front();
  // Issued by the first: the second has not seen it, as after a restart.
  const std::string auth = bearer(first->signIn("zadu", "zadu-pw"));
  const std::string unavailable = "{\"error\":\"store unavailable\"}\n";
  {
    StalledServer stalled(sharedCluster());
    ASSERT_TRUE(stalled.stalled());
    std::atomic<bool> stop{false};
    std::atomic<int> told503{0}, otherwise{0};
    std::vector<std::thread> flood;
    for (unsigned client = 0; client < 8; ++client) {
      flood.emplace_back([&, client] {
        for (unsigned n = 0; !stop; ++n) {
          char token[49];
          std::snprintf(token, sizeof token, "%08x%040x", client, n);
          const HttpReply reply = second->get("/api/auth/session", bearer(token));
          ++(reply.status == 503 && reply.body == unavailable ? told503 : otherwise);
        }
      });
    }
    std::vector<std::chrono::steady_clock::duration> waits;
    // About two seconds: the first lookups wait out the limit, the later ones fail at once.
    for (int round = 0; round < 80; ++round) {
      for (const std::string& path :
           {std::string("/health"), std::string("/api/content?limit=5"), "/api/content/" + slug}) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(second->get(path).status, 200) << path;
        waits.push_back(std::chrono::steady_clock::now() - started);
      }
      std::this_thread::sleep_for(20ms);
    }
    // A token it cannot check signs nobody out: it is 503 like every answer that needs the store.
    for (const char* path : {"/api/auth/session", "/api/protected"}) {
      const HttpReply reply = second->get(path, auth);
      EXPECT_EQ(reply.status, 503) << path;
      EXPECT_EQ(reply.body, unavailable) << path;
    }
    EXPECT_EQ(second->send("PUT", "/api/content/" + slug, auth, editBody("stalled")).status, 503);
    // The instance that issued it knows it without asking.
    EXPECT_THAT(first->get("/api/auth/session", auth).body, HasSubstr("\"username\":\"zadu\""));
    stop = true;
    for (auto& t : flood) t.join();
    // A read held up by a lookup waits for the lookup's limit of a second. On a loaded machine
    // a read now and then is late for want of a CPU, so the bound is on nearly every read, and
    // no read may come near that limit.
    std::sort(waits.begin(), waits.end());
    EXPECT_LT(waits[waits.size() * 95 / 100], 100ms) << "reads waited for the stalled database";
    EXPECT_LT(waits.back(), 500ms) << "a read waited for the stalled database";
    // Beyond the first second, a question the database cannot answer is answered at once.
    EXPECT_GT(told503, 100);
    EXPECT_EQ(otherwise, 0);
  }
  EXPECT_TRUE(within(5s, [&] {
    return second->get("/api/auth/session", auth).body.find("\"username\":\"zadu\"") !=
           std::string::npos;
  }));
  // Signed out through the second, the session is over there at once.
  EXPECT_EQ(second->send("POST", "/api/auth/logout", auth).status, 204);
  EXPECT_EQ(second->get("/api/protected", auth).status, 401);
  auto conn = connect();
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM demo_sessions"), "0");
  for (auto* server : {first.get(), second.get()}) {
    const std::string log = server->killAndReadLog();
    EXPECT_FALSE(logShowsAFault(log)) << log;
  }
}

TEST_F(Instances, AnInstanceWhoseNotificationsAreCutCatchesUp) {
  const auto first = instance();
  const auto second = instance();
  ASSERT_TRUE(first->ready() && second->ready());
  const std::string slug = articlesBy("zadu").front();
  const std::string auth = bearer(first->signIn("zadu", "zadu-pw"));
  auto admin = connect();
  ASSERT_TRUE(admin.execute(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
      " WHERE application_name = 'vemra revision follower' AND datname = current_database()"));
  ASSERT_EQ(first->send("PUT", "/api/content/" + slug, auth, editBody("while cut off")).status,
            200);
  EXPECT_TRUE(
      within(2s, [&] { return titleOf(second->get("/api/content/" + slug)) == "while cut off"; }));
  ASSERT_EQ(first->send("PUT", "/api/content/" + slug, auth, editBody("after")).status, 200);
  EXPECT_TRUE(within(1s, [&] { return titleOf(second->get("/api/content/" + slug)) == "after"; }));
}

TEST(InstanceStart, AnUnreachableDatabaseIsFatalAfterABoundedWaitWithOneLine) {
  ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set";
  TempDir nowhere;
  ServerProcess server(
      serverBinary(), {{"VEMRA_HTTP_ADDR", "127.0.0.1:0"},
                       {"VEMRA_STORE", "postgres"},
                       {"VEMRA_POSTGRES_URL", "host=" + nowhere.path().string() +
                                                  " port=5999 dbname=site password=" + kPassword}});
  EXPECT_EQ(server.waitExit(45s), 1);
  std::string log;
  while (auto line = server.nextLine(1s)) log += *line + "\n";
  EXPECT_THAT(log, HasSubstr("postgres: host " + nowhere.path().string() +
                             " port 5999 database site cannot be reached within 30 s: "));
  EXPECT_THAT(log, Not(HasSubstr(kPassword)));
  EXPECT_THAT(log, Not(HasSubstr("VEMRA listening")));
}

}  // namespace
}  // namespace vemra::testing
