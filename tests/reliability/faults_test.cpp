// The executable under faults: the content file's directory becoming unwritable or the file
// system filling up mid-run, clients that leave in the middle of a request or a response, and a
// kill -9 during a stream of updates. Nothing that was answered 200 may be lost, a refused write
// must keep the change in memory and the old file intact, and the server must go on serving.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "content/content_file.hpp"
#include "content/content_json.hpp"
#include "content/seed.hpp"
#include "reliability/server_harness.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"

namespace vemra::testing {
namespace {

using ::testing::HasSubstr;

// Mounts made here live in a mount namespace of this test process's own, entered before any
// thread starts, so that none outlives the process however it ends; the server children share it.
const bool kOwnMounts = [] {
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

// A small tmpfs over a directory for the life of the object.
class Tmpfs {
 public:
  Tmpfs(const fs::path& at, const std::string& size) : at_(at) {
    fs::create_directories(at);
    mounted_ = kOwnMounts && ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                     ("size=" + size + ",mode=0755").c_str()) == 0;
  }
  ~Tmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool mounted() const { return mounted_; }
  bool readOnly(bool on) const {
    const unsigned long flags = MS_REMOUNT | MS_BIND | MS_NOSUID | MS_NODEV | (on ? MS_RDONLY : 0);
    return ::mount(nullptr, at_.c_str(), nullptr, flags, nullptr) == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

const std::map<std::string, std::string> kPasswords = {{"VEMRA_DEMO_PASSWORD_ZADU", "zadu-pw"},
                                                       {"VEMRA_DEMO_PASSWORD_TUX", "tux-pw"},
                                                       {"VEMRA_DEMO_PASSWORD_GOPHER", "gopher-pw"}};

// The seed's articles of one author, in catalogue order.
std::vector<std::string> articlesBy(std::string_view author) {
  std::vector<std::string> slugs;
  for (const Content& c : seedCatalogue()) {
    if (c.author == author) slugs.push_back(c.slug);
  }
  return slugs;
}

// `padding` more bytes of body, so that a save needs room of its own on a nearly full disk.
std::string editBody(const std::string& title, std::size_t padding = 0) {
  return R"({"title":")" + title + R"(","body":"body of )" + title + std::string(padding, '.') +
         R"(","status":"published"})";
}

// Slug to title of every article in the content file, and the slug and title of every revision.
struct FileState {
  std::map<std::string, std::string> titles;
  std::vector<std::pair<std::string, std::string>> revisions;
};

std::optional<FileState> readContentFile(const fs::path& file) {
  auto stored = decodeContentFile(readWhole(file));
  EXPECT_TRUE(stored) << stored.error().message;
  if (!stored) return std::nullopt;
  FileState state;
  for (const Content& c : stored->articles) state.titles[c.slug] = c.title;
  for (const ContentRevision& revision : stored->history) {
    auto value = json::parseDocument(revision.snapshot);
    Content snapshot;
    EXPECT_TRUE(value && readContent(*value, snapshot)) << revision.snapshot;
    state.revisions.emplace_back(snapshot.slug, snapshot.title);
  }
  return state;
}

// What a restart finds: the content file, which must parse as it was left, with its journal
// replayed, as a store restarted from copies of both rewrites it.
std::optional<FileState> restartedState(const fs::path& file, const fs::path& copies) {
  const auto onDisk = decodeContentFile(readWhole(file));
  EXPECT_TRUE(onDisk) << "the content file as left does not parse: " << onDisk.error().message;
  const auto store = restartedFromCopies(file, copies);
  if (!store) return std::nullopt;
  const Status rewritten = store->writeContentFile();
  EXPECT_TRUE(rewritten) << rewritten.error().message;
  return readContentFile(copies / file.filename());
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set"; }

  std::map<std::string, std::string> envWithFile() const {
    auto env = kPasswords;
    env["VEMRA_CONTENT_FILE"] = file.string();
    return env;
  }

  // The text as a regular expression that matches only itself.
  static std::string quoted(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
  }
  fs::path journal() const { return file.string() + ".journal"; }

  // A save refused by `fault` (its journal append) answers 400 with the system's reason (a regular
  // expression), keeps the change in memory and the old file as it was, and leaves no temporary
  // sibling behind; once `mend` has run, the next save holds both changes, and so does a restart.
  void expectRefusedWriteKeptInMemory(const std::function<void()>& fault,
                                      const std::function<void()>& mend,
                                      const std::string& reason) {
    RunningServer server(envWithFile());
    ASSERT_TRUE(server.ready());
    const std::string auth = bearer(server.signIn("zadu", "zadu-pw"));
    const auto mine = articlesBy("zadu");
    const std::string first = "/api/content/" + mine[0], second = "/api/content/" + mine[1];
    ASSERT_EQ(server.send("PUT", first, auth, editBody("before the fault")).status, 200);
    const std::string before = readWhole(file);

    fault();
    const HttpReply refused =
        server.send("PUT", first, auth, editBody("during the fault", 64 * 1024));
    EXPECT_EQ(refused.status, 400);
    EXPECT_THAT(refused.body, ::testing::MatchesRegex(R"(\{"error":")" + reason + R"("\}\s)"));
    EXPECT_THAT(server.get(first).body, HasSubstr(R"("title":"during the fault")"));
    mend();
    EXPECT_EQ(readWhole(file), before);
    for (const auto& entry : fs::directory_iterator(data)) {
      EXPECT_TRUE(entry.path() == file || entry.path() == journal())
          << entry.path() << " left behind";
    }

    ASSERT_EQ(server.send("PUT", second, auth, editBody("after the fault")).status, 200);
    EXPECT_TRUE(server.serving());
    const std::string log = server.killAndReadLog();
    EXPECT_FALSE(logShowsAFault(log)) << log;
    const auto state = restartedState(file, dir.path() / "restarted");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->titles.at(mine[0]), "during the fault");
    EXPECT_EQ(state->titles.at(mine[1]), "after the fault");
    const std::vector<std::pair<std::string, std::string>> revisions = {
        {mine[0], "before the fault"}, {mine[0], "during the fault"}, {mine[1], "after the fault"}};
    EXPECT_EQ(state->revisions, revisions);
  }

  TempDir dir;
  fs::path data = dir.path() / "data";
  fs::path file = data / "content.json";
};

TEST_F(Faults, DirectoryReplacedByAFileMidRun) {
  const fs::path away = dir.path() / "data.away";
  expectRefusedWriteKeptInMemory(
      [&] {
        fs::rename(data, away);
        std::ofstream(data) << "not a directory";
      },
      [&] {
        fs::remove(data);
        fs::rename(away, data);
      },
      quoted("open " + journal().string() + ": not a directory"));
}

TEST_F(Faults, FileSystemTurnedReadOnlyMidRun) {
  const Tmpfs disk(data, "4m");
  if (!disk.mounted()) GTEST_SKIP() << "needs root and mount(2) to mount a tmpfs";
  expectRefusedWriteKeptInMemory([&] { ASSERT_TRUE(disk.readOnly(true)); },
                                 [&] { ASSERT_TRUE(disk.readOnly(false)); },
                                 quoted("open " + journal().string()) + ": read-only file system");
}

TEST_F(Faults, FileSystemFullMidRun) {
  // Room for the seeded file and its temporary sibling, and some to spare, which a filler takes.
  const Tmpfs disk(data, "2m");
  if (!disk.mounted()) GTEST_SKIP() << "needs root and mount(2) to mount a tmpfs";
  const fs::path filler = data / "filler";
  expectRefusedWriteKeptInMemory(
      [&] {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(64 * 1024, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
      },
      [&] { fs::remove(filler); },
      quoted("write " + journal().string()) + ": no space left on device");
}

TEST_F(Faults, ClientsLeavingMidRequestOrMidResponse) {
  RunningServer server(kPasswords);
  ASSERT_TRUE(server.ready());
  const std::string token = server.signIn("zadu", "zadu-pw");
  const std::string target = "/api/content/" + articlesBy("zadu")[0];
  const std::string before = server.get(target).body;
  ASSERT_THAT(before, HasSubstr("\"slug\""));
  const std::string body = editBody("never sent whole");
  const std::string bigList = rawRequest("GET", "/api/content?limit=100", "");

  struct Case {
    const char* name;
    std::string sent;
    std::size_t readBytes;  // read this much of the reply before leaving
    bool reset;             // leave with a reset rather than an orderly close
  } cases[] = {
      {"half a header", "PUT " + target + " HTTP/1.1\r\nHost: x\r\nAuthor", 0, false},
      {"half a body",
       rawRequest("PUT", target,
                  bearer(token) + "Content-Length: " + std::to_string(body.size()) + "\r\n",
                  body.substr(0, body.size() / 2)),
       0, false},
      {"reset after the first bytes of a large reply", bigList, 100, true},
      {"many pipelined requests, no reply read",
       [&] {
         std::string many;
         for (int i = 0; i < 50; ++i) many += bigList;
         return many;
       }(),
       0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 10; ++round) {
      const int fd = connectLoopback(server.port());
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::send(fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(c.sent.size()));
      std::string got(c.readBytes, '\0');
      for (std::size_t at = 0; at < got.size();) {
        const ssize_t n = ::recv(fd, got.data() + at, got.size() - at, 0);
        ASSERT_GT(n, 0);
        at += static_cast<std::size_t>(n);
      }
      c.reset ? resetAndClose(fd) : static_cast<void>(::close(fd));
    }
    EXPECT_TRUE(server.serving());
  }
  EXPECT_EQ(server.get(target).body, before);
  const std::string log = server.killAndReadLog();
  EXPECT_FALSE(logShowsAFault(log)) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;  // the start-up lines alone
}

// One client editing five of its own articles in turn until a request goes unanswered; the
// share-th five of its user's, so that two editors of one user never edit the same article.
struct Editor {
  struct Sent {
    std::string slug, title;
    int status = 0;  // 0: no answer
  };
  std::string user;
  std::size_t share = 0;
  std::vector<Sent> sent;
};

TEST_F(Faults, KillDuringAStreamOfUpdatesLosesNothingAnswered) {
  // Eight at once, so that updates arriving during an append share the next one. The first kill
  // comes before the content file's first rewrite, so that the journal alone holds the saves; the
  // later ones while the file is rewritten every second beside the appends.
  std::vector<Editor> editors;
  for (std::size_t i = 0; i < 8; ++i) {
    editors.push_back({std::string(demoAuthors[i % demoAuthors.size()]), i / 3, {}});
  }
  std::map<std::string, std::string> seedTitles;
  for (const Content& c : seedCatalogue()) seedTitles[c.slug] = c.title;
  const std::chrono::milliseconds killAfter[] = {std::chrono::milliseconds(0),
                                                 std::chrono::milliseconds(1'600),
                                                 std::chrono::milliseconds(2'700)};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The second round starts from the file the first one's kill left behind.
    RunningServer server(envWithFile());
    ASSERT_TRUE(server.ready());
    std::atomic<int> answered{0};
    std::vector<std::size_t> firstOfRound;
    std::vector<std::thread> threads;
    for (Editor& e : editors) {
      firstOfRound.push_back(e.sent.size());
      const std::string auth = bearer(server.signIn(e.user, e.user + "-pw"));
      threads.emplace_back([&, auth] {
        const auto mine = articlesBy(e.user);
        for (std::size_t i = 0; i < 100'000; ++i) {
          e.sent.push_back({mine[e.share * 5 + i % 5], "r" + std::to_string(round) + "-" + e.user +
                                                           std::to_string(e.share) + "-" +
                                                           std::to_string(i)});
          const HttpReply reply = server.send("PUT", "/api/content/" + e.sent.back().slug, auth,
                                              editBody(e.sent.back().title));
          e.sent.back().status = reply.status;
          if (reply.status != 200) break;
          ++answered;
        }
      });
    }
    const auto started = std::chrono::steady_clock::now();
    for (int waited = 0; answered.load() < 30 && waited < 1000; ++waited) usleep(10'000);
    std::this_thread::sleep_until(started + killAfter[round]);
    const std::string log = server.killAndReadLog();
    for (auto& t : threads) t.join();
    EXPECT_GE(answered.load(), 30);
    EXPECT_FALSE(logShowsAFault(log)) << log;
    // Every edit was answered 200 but the one each editor had in flight at the kill.
    for (std::size_t i = 0; i < editors.size(); ++i) {
      const auto& sent = editors[i].sent;
      for (std::size_t j = firstOfRound[i]; j + 1 < sent.size(); ++j) {
        EXPECT_EQ(sent[j].status, 200) << sent[j].title;
      }
    }

    const auto state = restartedState(file, dir.path() / "restarted");
    ASSERT_TRUE(state);
    const std::set<std::pair<std::string, std::string>> revisions(state->revisions.begin(),
                                                                  state->revisions.end());
    int lost = 0;
    for (const Editor& e : editors) {
      // Per article, the titles the file may hold: the last one answered 200, or one sent after
      // it and cut off by the kill, which may or may not have been saved.
      std::map<std::string, std::set<std::string>> acceptable;
      for (const Editor::Sent& s : e.sent) {
        acceptable.try_emplace(s.slug, std::set<std::string>{seedTitles.at(s.slug)});
        if (s.status == 200) {
          if (!revisions.contains({s.slug, s.title})) ++lost;
          acceptable[s.slug] = {s.title};
        } else {
          acceptable[s.slug].insert(s.title);
        }
      }
      for (const auto& [slug, titles] : acceptable) {
        EXPECT_TRUE(titles.contains(state->titles.at(slug)))
            << slug << ": " << state->titles.at(slug);
      }
    }
    EXPECT_EQ(lost, 0);
  }
}

}  // namespace
}  // namespace vemra::testing
