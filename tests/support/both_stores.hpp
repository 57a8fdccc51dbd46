#pragma once
// The two stores side by side for tests that compare them: the memory store and the database
// store, each built from its own copy of one content file.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "store/memory_store.hpp"
#include "store/postgres_store.hpp"
#include "support/layers.hpp"

namespace vemra::testing {

struct BothStores {
  std::shared_ptr<MemoryStore> memory;
  std::shared_ptr<PostgresStore> postgres;
};

// Opens both over "memory.json" and "postgres.json" in `folder`, the database at `url`; call it
// with ASSERT_NO_FATAL_FAILURE.
inline void openBothStores(const std::filesystem::path& folder, const std::string& url,
                           BothStores& stores) {
  auto memory = openMemoryStore({}, folder / "memory.json");
  ASSERT_TRUE(memory) << memory.error().message;
  PostgresStoreOptions options;
  options.target = url;
  auto postgres = openPostgresStore({}, folder / "postgres.json", options);
  ASSERT_TRUE(postgres) << postgres.error().message;
  stores = {std::move(*memory), std::move(*postgres)};
}

}  // namespace vemra::testing
