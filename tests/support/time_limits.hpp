#pragma once
// Checks that an operation which may wait gives up at its limit: neither before, which would fail
// callers that a moment more would have served, nor long after, which would hold their thread.
// Header-only; for tests.

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "support/layers.hpp"

namespace vemra::testing {

// How much later than its limit a wait may end on a busy test machine.
inline constexpr std::chrono::milliseconds kLimitSlack{500};

// That `attempt` failed with `message` once `limit` had passed, and within the slack after it.
template <class Attempt>
::testing::AssertionResult givesUpAtTheLimit(Attempt&& attempt, std::chrono::milliseconds limit,
                                             std::string_view message) {
  const auto started = std::chrono::steady_clock::now();
  const auto result = attempt();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  if (result) return ::testing::AssertionFailure() << "it did not fail";
  if (result.error().message != message) {
    return ::testing::AssertionFailure() << "it failed with " << result.error().message;
  }
  if (took < limit || took > limit + kLimitSlack) {
    return ::testing::AssertionFailure() << "it gave up after " << took.count() << " ms";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vemra::testing
