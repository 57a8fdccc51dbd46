/*
 * Keeps articles in PostgreSQL and answers reads from an in-memory state loaded at start. An
 * update edits the locked row and appends a revision in one transaction but leaves the visible
 * state alone: new states come from revisions passed through gate_, whose callback, apply,
 * publishes them. After its commit an update fetches the outstanding revisions itself; the
 * follower is given the same gate. Startup connects, migrates, fills a database without articles
 * and loads it, in that order, before the service object exists.
 */
#include "service/postgres_content_service.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "service/content_mirror.hpp"
#include "service/content_origin.hpp"
#include "service/content_rules.hpp"
#include "service/postgres_fill.hpp"
#include "service/postgres_records.hpp"
#include "service/postgres_revisions.hpp"
#include "service/postgres_schema.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kUnavailable = "store unavailable";
// Update connections: more editors than this at once queue for one.
constexpr std::size_t kUpdateConnections = 8;
constexpr std::size_t kCatchUpBatch = 1000;
constexpr auto kConnectRetry = 500ms;

// Connects, retrying until `wait` has passed.
Result<pg::Connection> connectWithin(const std::string& target, std::chrono::milliseconds wait) {
  // The wait limits when an attempt may start, not how long it runs. With 1200 ms and attempts
  // that fail at once, they start at 0, 500 and 1000 ms; the next would fall at 1500, so the last
  // error is returned. A wait of zero still makes one attempt.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    auto conn = pg::Connection::open(target);
    if (conn || std::chrono::steady_clock::now() + kConnectRetry > deadline) return conn;
    std::this_thread::sleep_for(kConnectRetry);
  }
}

// The origin of a database without articles, as the memory store would start from it.
struct Origin {
  std::shared_ptr<const ContentState> state;
  std::vector<contentRevision> history;
};

// The file wins over the seed. One that exists but fails to load is an error, not a reason to fall
// back; the seed serves only when there is no file or the load yields nothing.
Result<Origin> originOf(std::vector<Content> seed, const std::string& file) {
  std::error_code ec;
  if (!file.empty() && std::filesystem::exists(file, ec)) {
    ContentFileMirror reader(file, realFileSystem());
    auto loaded = reader.load();
    if (!loaded) return std::unexpected(loaded.error());
    if (*loaded) {
      // Taken out first, because the next line gives the rest of the loaded value away.
      std::vector<contentRevision> history = std::move((*loaded)->History);
      return Origin{loadedState(std::move(**loaded)), std::move(history)};
    }
  }
  if (seed.empty()) return fail("no seed content available");
  return Origin{seededState(std::move(seed)), {}};
}

pg::StoreState storeStateOf(const ContentState& state) {
  pg::StoreState out{state.categories(), state.tables().knownBadges, {}};
  out.articles.reserve(state.items().size());
  for (const auto& item : state.items()) out.articles.push_back(*item);
  return out;
}

// The reverse of storeStateOf, taking its argument apart by moves.
std::shared_ptr<const ContentState> stateOf(pg::StoreState stored) {
  auto tables = std::make_shared<ContentTables>();
  for (Category& c : stored.categories) {
    // Copies the slug for the order list before the next line moves it into the map.
    tables->categoryOrder.push_back(c.Slug);
    tables->categories.emplace(std::move(c.Slug), std::move(c.Name));
  }
  tables->knownBadges = std::move(stored.badges);
  return orderedState(std::move(tables), std::move(stored.articles));
}

// The first article in store order among rows (id, record), or null.
Result<std::optional<Content>> firstInStoreOrder(const pg::Rows& rows) {
  std::optional<Content> first;
  for (int i = 0; i < rows.count(); ++i) {
    auto c = pg::decodeRecord(rows.text(i, 1), rows.unsignedNumber(i, 0));
    if (!c) return std::unexpected(c.error());
    // Replaces only on a strict "before", so of two equal articles the earlier row stays.
    if (!first || storeOrderBefore(*c, *first)) first = std::move(*c);
  }
  return first;
}

bool holds(const ContentState& state, std::uint64_t id) {
  return std::any_of(state.items().begin(), state.items().end(),
                     [id](const ContentState::Article& a) { return a->ID == id; });
}

}  // namespace

Result<std::shared_ptr<PostgresContentService>> NewPostgresContentService(
    std::vector<Content> seed, const std::string& file, PostgresStoreOptions options) {
  auto where = pg::describeTarget(options.target);
  if (!where) return std::unexpected(where.error());
  auto conn = connectWithin(options.target, options.startWait);
  if (!conn) {
    // Whole seconds, rounded down: 2500 ms reads as "2 s". The target is named by its description,
    // which leaves the password out.
    return fail("postgres: " + *where + " cannot be reached within " +
                std::to_string(options.startWait.count() / 1000) + " s: " + conn.error().message);
  }
  if (auto migrated = pg::migrate(*conn); !migrated) {
    return fail("postgres: " + migrated.error().message);
  }
  auto any = conn->query("SELECT EXISTS (SELECT 1 FROM articles)");
  if (!any) return std::unexpected(any.error());
  // Results arrive as text, where PostgreSQL writes a true boolean as "t".
  if (any->text(0, 0) != "t") {
    auto origin = originOf(std::move(seed), file);
    if (!origin) return std::unexpected(origin.error());
    auto filled = pg::fillOnce(*conn, storeStateOf(*origin->state), origin->history);
    if (!filled) return std::unexpected(filled.error());
  }
  // Read back even after a fill, so that the state and the sequence the gate starts from come from
  // the same load.
  auto loaded = pg::loadState(*conn);
  if (!loaded) return std::unexpected(loaded.error());
  return std::shared_ptr<PostgresContentService>(new PostgresContentService(
      stateOf(std::move(loaded->state)), loaded->sequence, std::move(options)));
}

// The follower receives gate_, and the gate's callback uses this object, so gate_ has to be
// constructed before follower_; the order of declaration in the class decides that, not this list.
PostgresContentService::PostgresContentService(std::shared_ptr<const ContentState> initial,
                                               std::uint64_t sequence,
                                               PostgresStoreOptions options)
    : PublishedContent(std::move(initial)),
      pool_(options.target, kUpdateConnections),
      gate_(sequence, [this](std::span<const pg::StoredRevision> batch) { apply(batch); }),
      follower_(std::make_unique<pg::RevisionFollower>(options.target, gate_,
                                                       std::move(options.follower))) {}

Result<Content> PostgresContentService::Update(Content c) { return update(std::move(c), {}); }

Result<Content> PostgresContentService::UpdateAs(Content c, std::string_view actor) {
  return update(std::move(c), actor);
}

// Checks the input before taking a connection, so a malformed article costs none. The lease lasts
// until the return, which lets catchUpTo reuse the connection after the commit.
Result<Content> PostgresContentService::update(Content c, std::string_view actor) {
  auto submitted = submittedArticle(std::move(c));
  if (!submitted) return std::unexpected(submitted.error());
  auto lease = pool_.acquire();
  if (!lease) return unavailable(nullptr, lease.error());
  pg::Connection& conn = **lease;

  // A refusal by the rules rolls the transaction back and is answered as the memory store does.
  std::optional<Error> refused;
  std::optional<Content> saved;
  std::uint64_t sequence = 0;
  // The row locks taken by the first query last until the transaction ends, so a concurrent update
  // of the same article waits instead of overwriting this edit.
  const Status committed = conn.transaction([&]() -> Status {
    // Every row with the slug, so that the first in store order is chosen among current ones.
    auto rows = conn.query("SELECT id, record FROM articles WHERE slug = $1 ORDER BY id FOR UPDATE",
                           {submitted->Slug});
    if (!rows) return std::unexpected(rows.error());
    auto stored = firstInStoreOrder(*rows);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) {
      // Also kept outside the transaction, whose returned status alone would not tell a refusal
      // from a database failure.
      refused = Error{"content not found", ErrorKind::NotFound};
      return std::unexpected(*refused);
    }
    auto edited =
        editedArticle(std::move(*submitted), **stored, actor, Time::now().truncatedToSecond());
    if (!edited) return std::unexpected(*(refused = edited.error()));
    auto revision = updateRevision(*edited);
    if (!revision) return std::unexpected(*(refused = revision.error()));
    // The same text goes into the article's row and its revision, so instances that apply the
    // revision decode what the row holds.
    const std::string record = pg::encodeRecord(*edited);
    if (auto written = conn.execute("UPDATE articles SET record = $2 WHERE id = $1::bigint",
                                    {std::to_string(edited->ID), record});
        !written) {
      return written;
    }
    // Part of the same transaction: the row never changes without its revision, and the sequence
    // counts only once the commit succeeds.
    auto appended = pg::appendRevision(conn, *revision, edited->Slug, record);
    if (!appended) return std::unexpected(appended.error());
    sequence = *appended;
    saved = cloneContent(*edited);
    return {};
  });
  // Tested before the status, since a refusal makes that fail too and would otherwise be answered
  // as an outage.
  if (refused) return std::unexpected(std::move(*refused));
  if (!committed) return unavailable(&conn, committed.error());
  catchUpTo(conn, sequence);
  return std::move(*saved);
}

// Rereads the position each round, since other deliveries may move it. At position 40 with an own
// sequence of 43, it asks for what follows 40, so revisions of other instances are applied along
// the way. A failed or empty batch ends the loop, which could otherwise spin; the wait's outcome
// is ignored because the update is already committed.
void PostgresContentService::catchUpTo(pg::Connection& conn, std::uint64_t sequence) {
  while (gate_.position() < sequence) {
    auto batch = pg::revisionsSince(conn, gate_.position(), kCatchUpBatch);
    if (!batch || batch->empty()) break;
    gate_.deliver(*batch);
  }
  // Committed either way; should the database have gone since, the follower brings it.
  if (gate_.position() < sequence) (void)gate_.waitFor(sequence, 1s);
}

// Each revision builds on the state left by the one before, and the result is published once, so
// readers see the whole batch or none of it. A revision that cannot be applied is skipped without
// holding up the rest.
void PostgresContentService::apply(std::span<const pg::StoredRevision> batch) {
  std::shared_ptr<const ContentState> state = visible();
  for (const pg::StoredRevision& r : batch) {
    auto article = pg::decodeRecord(r.record, r.revision.ContentID);
    if (!article || !holds(*state, article->ID)) {
      failures_.log("postgres: revision " + std::to_string(r.sequence) +
                    " names no article of this instance; skipped");
      continue;
    }
    state = state->withArticle(std::move(*article));
  }
  publish(std::move(state), {});
}

// A null connection means that none could be leased, and nothing is logged here. The caller gets
// only the general message, never the cause.
std::unexpected<Error> PostgresContentService::unavailable(pg::Connection* conn,
                                                           const Error& cause) {
  // A lost connection is an outage, which the follower reports once; anything else is logged.
  if (conn != nullptr && conn->healthy()) failures_.log("postgres: update failed: " + cause.message);
  return fail(ErrorKind::Unavailable, std::string(kUnavailable));
}

}  // namespace vemra
