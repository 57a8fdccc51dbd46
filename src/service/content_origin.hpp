#pragma once
// The first state of a store, built by the rules from where its articles come from: the seed
// catalogue or a content file. Every store starts from these, so that the same origin gives the
// same ids, order, categories and badges whatever keeps the articles afterwards.

#include <memory>
#include <vector>

#include "service/content.hpp"
#include "service/content_file.hpp"
#include "service/content_state.hpp"

namespace vemra {

// The seed stamped and numbered in order; categories listed in the order they are first met.
std::shared_ptr<const ContentState> seededState(std::vector<Content> seed);
// Ids are file positions; the categories are the file's table, listed by slug.
std::shared_ptr<const ContentState> loadedState(StoredFile stored);
// The articles in store order over fixed tables.
std::shared_ptr<const ContentState> orderedState(std::shared_ptr<const ContentTables> tables,
                                                 std::vector<Content> items);

}  // namespace vemra
