#pragma once
// The process log: one line per event on standard error, "YYYY/MM/DD HH:MM:SS message\n" with the
// local date and time of writing. Each line is written with a single write, so lines from several
// threads never interleave.

#include <string_view>

namespace vemra {

void logLine(std::string_view message);

}  // namespace vemra
