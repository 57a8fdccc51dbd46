/*
 * Looks up values and lays out the help from the same kSettings rows.
 */
#include "config/settings.hpp"

#include <algorithm>
#include <cstdlib>

namespace vemra::config {

std::string settingValue(std::string_view name) {
  const auto row = std::find_if(kSettings.begin(), kSettings.end(),
                                [name](const Setting& s) { return s.name == name; });
  if (row == kSettings.end()) return {};
  // getenv needs a terminating null, which a string_view does not promise, hence the copy.
  const char* value = std::getenv(std::string(name).c_str());
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(row->fallback);
}

std::string settingsHelp() {
  std::size_t nameWidth = 0;
  std::size_t fallbackWidth = 0;
  for (const Setting& s : kSettings) {
    nameWidth = std::max(nameWidth, s.name.size());
    // The 2 is for the quotes: ":8080" takes 7 columns. It also keeps the width at 2 or more, so
    // the padding for "-" cannot wrap below zero.
    fallbackWidth = std::max(fallbackWidth, s.fallback.size() + 2);
  }
  std::string text;
  for (const Setting& s : kSettings) {
    const std::string fallback = s.fallback.empty() ? "-" : "\"" + std::string(s.fallback) + "\"";
    text += "  " + std::string(s.name) + std::string(nameWidth - s.name.size() + 2, ' ') +
            fallback + std::string(fallbackWidth - fallback.size() + 2, ' ') + std::string(s.help) +
            "\n";
  }
  return text;
}

}  // namespace vemra::config
