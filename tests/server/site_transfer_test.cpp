// export and import over the executable: a site with edits, a creation and a retirement moves
// from the memory store to PostgreSQL and back byte for byte; an import refuses a store that is
// not empty and any document it cannot read whole, and writes nothing then.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/command_run.hpp"
#include "support/http_client.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"
#include "support/process.hpp"
#include "support/server_start.hpp"

namespace vemra::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A file that cannot be opened reads as an empty string, just like an empty file. Where that
// difference matters, check the command's status or the file's existence as well.
std::string readText(const fs::path& file) {
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

// Joins the database of the base fixture with a folder for each test. memory() and postgres()
// return the environment that selects a store, so run() can send the same command to either one,
// and file names are taken relative to the folder.
class SiteTransfer : public FreshDatabase {
 protected:
  void SetUp() override {
    ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set";
    // A fatal failure inside a called function only leaves that function. The wrapper ends this
    // SetUp as well, before the folder is made.
    ASSERT_NO_FATAL_FAILURE(FreshDatabase::SetUp());
    // The process id and the test name keep tests that run side by side out of each other's
    // folder.
    dir = fs::temp_directory_path() /
          ("vemra-transfer-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::map<std::string, std::string> memory(const std::string& name) const {
    // No VEMRA_STORE is set here, so the store is the default one, held in memory and mirrored to
    // this file.
    return {{"VEMRA_CONTENT_FILE", (dir / name).string()}};
  }
  std::map<std::string, std::string> postgres() const {
    return {{"VEMRA_STORE", "postgres"}, {"VEMRA_POSTGRES_URL", url}};
  }
  CommandResult run(const std::string& command, const std::string& file,
                    const std::map<std::string, std::string>& env) const {
    return runCommand(serverBinary(), {command, (dir / file).string()}, env);
  }

  // A memory store's server on the content file `name`, where zadu can sign in.
  StartedServer serveAsZadu(const std::string& name) const {
    auto env = memory(name);
    // Must stay equal to the password that zaduSignsIn sends.
    env["VEMRA_DEMO_PASSWORD_ZADU"] = "zadu-transfer";
    return startOnFreePorts(serverBinary(), env);
  }
  // zadu's authorization header line, or empty when the sign-in failed.
  static std::string zaduSignsIn(std::uint16_t port) {
    const auto signedIn = request(port, "POST", "/api/auth/sudo", "",
                                  R"({"username":"zadu","password":"zadu-transfer"})");
    std::smatch token;
    // Both no reply and a reply without a token end as an empty string, so callers that need the
    // sign-in have to check for it, as editSite does.
    if (!signedIn ||
        !std::regex_search(signedIn->body, token, std::regex(R"re("token":"([0-9a-f]+)")re"))) {
      return {};
    }
    return "Authorization: Bearer " + token[1].str() + "\r\n";
  }

  // A content file made by a server: an edit, a creation and a retirement, each with its
  // revision, then a graceful stop.
  void editSite(const std::string& name) const {
    // The assertions below only leave this function, so a caller has to wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    StartedServer started = serveAsZadu(name);
    ASSERT_TRUE(started.listening);
    const std::uint16_t port = started.ports.front();
    const std::string auth = zaduSignsIn(port);
    ASSERT_FALSE(auth.empty());
    // The ü puts bytes outside ASCII on the whole way through JSON, the content file and the
    // database.
    ASSERT_EQ(request(port, "PUT", "/api/content/built-with-ai", auth,
                      R"({"title":"Moved with ü","body":"b","status":"published"})")
                  ->status,
              200);
    ASSERT_EQ(request(port, "POST", "/api/content", auth,
                      R"({"title":"Brand new","body":"n","status":"draft","slug":"brand-new"})")
                  ->status,
              201);
    // Retiring the new article brings the number of articles back to where it was, while its
    // revisions stay.
    ASSERT_EQ(request(port, "DELETE", "/api/content/brand-new", auth, "")->status, 204);
    ASSERT_EQ(kill(started.process->pid(), SIGTERM), 0);
    // The file is exported next, so the process must have ended and finished writing first.
    ASSERT_EQ(started.process->waitExit(), 0);
  }

  fs::path dir;
};

TEST_F(SiteTransfer, RoundTripsFromMemoryToPostgresAndBackByteForByte) {
  ASSERT_NO_FATAL_FAILURE(editSite("edited.json"));
  const CommandResult exported = run("export", "from-memory.json", memory("edited.json"));
  ASSERT_EQ(exported.status, 0) << exported.err;
  // 560 seeded articles, plus one created, minus one retired, are 560 again. The edit, the
  // creation and the retirement give the 3 revisions.
  EXPECT_THAT(exported.err, HasSubstr("VEMRA export: 560 articles and 3 revisions written to "));
  const std::string site = readText(dir / "from-memory.json");
  EXPECT_THAT(site,
              ::testing::StartsWith("{\n  \"format\": \"vemra-site\",\n  \"formatVersion\": 1,"));
  EXPECT_THAT(site, HasSubstr("\"operation\": \"deleted\""));
  EXPECT_THAT(site, HasSubstr("Moved with ü"));

  const CommandResult intoDatabase = run("import", "from-memory.json", postgres());
  ASSERT_EQ(intoDatabase.status, 0) << intoDatabase.err;
  EXPECT_THAT(intoDatabase.err, HasSubstr("VEMRA import: 560 articles and 3 revisions read from "));
  ASSERT_EQ(run("export", "from-postgres.json", postgres()).status, 0);
  // Comparing whole files also covers order and formatting: anything that PostgreSQL returned
  // differently from the memory store would show up here.
  EXPECT_EQ(readText(dir / "from-postgres.json"), site);

  // back.json does not exist yet, which is what makes this memory store empty enough to import
  // into.
  ASSERT_EQ(run("import", "from-postgres.json", memory("back.json")).status, 0);
  ASSERT_EQ(run("export", "back-again.json", memory("back.json")).status, 0);
  EXPECT_EQ(readText(dir / "back-again.json"), site);

  // The imported file serves as it is: the edit, and the retired draft's history for its author.
  StartedServer served = serveAsZadu("back.json");
  ASSERT_TRUE(served.listening);
  const std::uint16_t port = served.ports.front();
  EXPECT_THAT(request(port, "GET", "/api/content/built-with-ai")->body, HasSubstr("Moved with ü"));
  // The sign-in is not checked separately; if it failed, the request would go out without an
  // authorization line.
  EXPECT_THAT(request(port, "GET", "/api/content/brand-new/revisions", zaduSignsIn(port))->body,
              HasSubstr("\"operation\":\"deleted\""));
}

TEST_F(SiteTransfer, ImportRefusesWhatItCannotTakeWholeAndWritesNothing) {
  // With no variables set, the export is the seeded site, so no server has to run first.
  ASSERT_EQ(run("export", "site.json", {}).status, 0);
  const std::string site = readText(dir / "site.json");
  // The cut comes after 10000 bytes, which is the offset the expected error names.
  std::ofstream(dir / "truncated.json") << site.substr(0, 10000);
  std::ofstream(dir / "plain.json") << R"({"content":[]})";
  std::ofstream(dir / "future.json")
      << std::regex_replace(site, std::regex("\"formatVersion\": 1"), "\"formatVersion\": 2");
  // The second article takes the first one's slug.
  std::smatch first;
  ASSERT_TRUE(std::regex_search(site, first, std::regex("\"slug\": \"[a-z0-9-]+\"")));
  // The search starts behind the first match and so finds the slug of the second article.
  const std::size_t second = site.find("\"slug\": ", first.position(0) + first.length(0));
  std::string twice = site;
  // Replaces everything up to the line's end, including its comma, which is why a comma is added
  // back: a line "slug": "b", becomes "slug": "a", and the document stays valid JSON.
  twice.replace(second, site.find('\n', second) - second, first.str(0) + ",");
  std::ofstream(dir / "twice.json") << twice;
  // Even a file that holds only an empty object makes the store count as occupied.
  std::ofstream(dir / "occupied.json") << "{}";
  // A journal left with changes, its content file gone.
  std::ofstream(dir / "orphan.json.journal") << "{\"position\":0}\n";
  // Fills the database, so that the last case below meets a store with articles.
  ASSERT_EQ(run("import", "site.json", postgres()).status, 0);

  // The cases run in order and the first five share new.json as their target. If one of them wrote
  // it, the next would fail with the error for a store that is not empty instead of its own.
  struct Case {
    std::string file;
    std::map<std::string, std::string> env;
    std::string error;
  } cases[] = {
      {"truncated.json", memory("new.json"), "truncated.json: incomplete JSON at offset 10000"},
      {"plain.json", memory("new.json"),
       "plain.json: not a site document (no \"format\": \"vemra-site\")"},
      {"future.json", memory("new.json"),
       "future.json: site document format version 2 is not supported (this build reads 1)"},
      {"twice.json", memory("new.json"), "is given twice"},
      {"missing.json", memory("new.json"), "missing.json"},
      {"site.json", memory("occupied.json"), "the store is not empty: content file "},
      {"site.json", memory("orphan.json"), "the store is not empty: content journal "},
      {"site.json", {}, "the memory store needs VEMRA_CONTENT_FILE to import into"},
      {"site.json", postgres(), "the store is not empty: the database holds articles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.error);
    const CommandResult imported = run("import", c.file, c.env);
    EXPECT_EQ(imported.status, 1);
    EXPECT_THAT(imported.err, HasSubstr("VEMRA import failed: "));
    EXPECT_THAT(imported.err, HasSubstr(c.error));
    // One newline means that the failure is reported on a single line.
    EXPECT_EQ(std::count(imported.err.begin(), imported.err.end(), '\n'), 1) << imported.err;
  }
  EXPECT_FALSE(fs::exists(dir / "new.json"));
  // The journal alone blocks the import, and no content file may appear beside it.
  EXPECT_FALSE(fs::exists(dir / "orphan.json"));
  EXPECT_EQ(readText(dir / "occupied.json"), "{}");
  auto conn = connect();
  // Still the count of the one accepted import; the refused one has added nothing.
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM articles"), "560");
}

TEST_F(SiteTransfer, ExportOfAnEmptyDatabaseFailsAndLeavesItEmpty) {
  // The PostgreSQL store is not seeded by an export, unlike the memory store, which exports its
  // seed without any setup.
  const CommandResult exported = run("export", "nothing.json", postgres());
  EXPECT_EQ(exported.status, 1);
  EXPECT_THAT(exported.err, HasSubstr("VEMRA export failed: the database holds no articles"));
  // The failure has to come before the output file is created, or an empty file could be taken for
  // an export.
  EXPECT_FALSE(fs::exists(dir / "nothing.json"));
  auto conn = connect();
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM articles"), "0");
}

}  // namespace
}  // namespace vemra::testing
