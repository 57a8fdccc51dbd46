#pragma once
// The database store's state as its tables hold it: written once by the first instance that
// finds the database without articles, read by every instance at start.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "content/content.hpp"
#include "pg/postgres_connection.hpp"

namespace vemra::pg {

// What the rules built from the content file or the seed: normalised articles with their ids,
// the category list in its order and the badges known at that moment, ascending.
struct StoreState {
  std::vector<content::Category> categories;
  std::vector<std::string> badges;
  std::vector<content::Content> articles;
};

// Fills a database that holds no articles with `state`, and `history` (oldest first) as its
// first revisions, in one transaction under an advisory lock: of several instances starting
// together exactly one fills, and the others find it filled. True when this call filled it;
// false when articles were there already, and then nothing was written.
Result<bool> fillOnce(Connection& conn, const StoreState& state,
                      std::span<const content::ContentRevision> history);

struct LoadedState {
  StoreState state;            // articles ordered by id
  std::uint64_t sequence = 0;  // the newest revision the state includes; 0 when none
};

// The state at one instant together with the newest revision's sequence number, from which the
// instance then follows the revisions.
Result<LoadedState> loadState(Connection& conn);

}  // namespace vemra::pg
