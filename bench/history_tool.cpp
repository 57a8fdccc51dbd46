// bench/http's helper: adds N revisions to an existing content file.
//   vemra_history FILE N

#include <cstdio>
#include <cstdlib>

#include "history_file.hpp"
#include "support/layers.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE REVISIONS\n", argv[0]);
    return 2;
  }
  if (!vemra::bench::addRevisions(argv[1], std::atoll(argv[2]))) {
    std::fprintf(stderr, "%s: cannot add revisions\n", argv[1]);
    return 1;
  }
  return 0;
}
