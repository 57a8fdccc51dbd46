/*
 * Carries a whole site between the configured store and a document file. Export opens the store,
 * takes one copy of it, encodes that and only then replaces the file. Import reads and checks the
 * whole document first, then hands it to the content file or the database, each of which refuses a
 * store that already holds something. Failures come back as errors, and success as the counts
 * moved.
 */
#include "transfer/site_transfer.hpp"

#include <memory>
#include <vector>

#include "base/files.hpp"
#include "content/content_journal.hpp"
#include "content/content_origin.hpp"
#include "content/seed.hpp"
#include "pg/postgres_connection.hpp"
#include "pg/postgres_fill.hpp"
#include "pg/postgres_schema.hpp"
#include "store/memory_store.hpp"
#include "store/postgres_store.hpp"
#include "transfer/site_document.hpp"

namespace vemra::transfer {
namespace {

// The store the settings name, opened without writing to it.
Result<std::shared_ptr<store::ContentStore>> openForExport(const config::Config& config) {
  if (config.store == config::StoreKind::Memory) {
    // A configured path where no file exists counts as no file, just like an unset one.
    const bool hasFile = !config.contentFile.empty() && realFileSystem().exists(config.contentFile);
    // Without a file, the seed that a first start would write; the file is not made here.
    auto opened = hasFile ? store::openMemoryStoreToRead(config.contentFile)
                          : store::openMemoryStore(content::seedCatalogue(), "");
    if (!opened) {
      return fail("content file " + config.contentFile + ": " + opened.error().message);
    }
    return std::shared_ptr<store::ContentStore>(*opened);
  }
  store::PostgresStoreOptions options;
  options.target = config.postgresUrl;
  // No seed and no file: an empty database stays empty.
  auto opened = store::openPostgresStore({}, "", std::move(options));
  // Recognised by its message text alone: if the store's wording changes, this has to change with
  // it, or the store's own message is passed on.
  if (!opened && opened.error().message == "no seed content available") {
    return fail("the database holds no articles");
  }
  if (!opened) return std::unexpected(opened.error());
  return std::shared_ptr<store::ContentStore>(*opened);
}

Result<Moved> importIntoFile(const std::string& path, const content::StoredFile& site) {
  FileSystem& fs = realFileSystem();
  if (fs.exists(path)) return fail("the store is not empty: content file " + path + " exists");
  // Changes left in a journal would be replayed onto the imported file at the next start.
  const std::string journal = content::journalPathOf(path);
  // An empty journal holds nothing to replay and is let through. One that cannot be read is taken
  // as a single space, so it counts as holding changes and the import is refused.
  if (fs.exists(journal) && !fs.readFile(journal).value_or(std::string(" ")).empty()) {
    return fail("the store is not empty: content journal " + journal + " holds changes");
  }
  // Encoded in full before the file is written, so a time that cannot be written leaves no file
  // behind.
  std::string text;
  if (!content::encodeContentFile(text, site.categories, site.articles, site.history)) {
    return fail("a time of the site cannot be written");
  }
  if (auto written = replaceFile(fs, path, text); !written) {
    return std::unexpected(written.error());
  }
  return Moved{site.articles.size(), site.history.size()};
}

Result<Moved> importIntoDatabase(const std::string& target, content::StoredFile site) {
  auto conn = pg::Connection::open(target);
  if (!conn) return std::unexpected(conn.error());
  if (auto migrated = pg::migrate(*conn); !migrated) {
    return fail("postgres: " + migrated.error().message);
  }
  // The counts and the history are taken before `site` is moved into loadedState() below;
  // afterwards it no longer holds them.
  const Moved moved{site.articles.size(), site.history.size()};
  std::vector<content::ContentRevision> history = std::move(site.history);
  // The same first state a start from this document as a content file builds.
  const auto state = content::loadedState(std::move(site));
  auto filled = pg::fillOnce(*conn, store::storeStateOf(*state), history);
  // An error means the fill failed; false means that it found articles there already.
  if (!filled) return std::unexpected(filled.error());
  if (!*filled) return fail("the store is not empty: the database holds articles");
  return moved;
}

}  // namespace

Result<Moved> exportSite(const config::Config& config, const std::string& file) {
  const auto opened = openForExport(config);
  if (!opened) return std::unexpected(opened.error());
  // State and history come from this one copy, so the document and the counts below agree even if
  // the store changes meanwhile.
  const auto copy = (*opened)->copy();
  if (!copy) return std::unexpected(copy.error());
  const auto document = encodeSiteDocument(*copy);
  if (!document) return std::unexpected(document.error());
  if (auto written = replaceFile(realFileSystem(), file, *document); !written) {
    return std::unexpected(written.error());
  }
  return Moved{copy->state->items().size(), copy->history.size()};
}

Result<Moved> importSite(const config::Config& config, const std::string& file) {
  const auto text = realFileSystem().readFile(file);
  if (!text) return std::unexpected(text.error());
  auto site = decodeSiteDocument(*text);
  // Keeps the error's kind, so a bad document is still reported as bad input, now with the file's
  // name.
  if (!site) return fail(site.error().kind, file + ": " + site.error().message);
  if (config.store == config::StoreKind::Postgres) {
    return importIntoDatabase(config.postgresUrl, std::move(*site));
  }
  // Asked only after the document was read, so a bad document is reported before a missing
  // setting.
  if (config.contentFile.empty())
    return fail("the memory store needs VEMRA_CONTENT_FILE to import into");
  return importIntoFile(config.contentFile, *site);
}

}  // namespace vemra::transfer
