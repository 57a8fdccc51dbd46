#pragma once
// The one way a fuzz target reports a broken property: say which, then abort, so that libFuzzer
// keeps the input as a crash artifact.

#include <cstdio>
#include <cstdlib>

#include "support/layers.hpp"

namespace vemra::fuzzing {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace vemra::fuzzing
