/*
 * Accepts or refuses a name by length and bytes alone; bytes from 0x80 up, hence accented UTF-8
 * letters, are refused.
 */
#include "base/user_name.hpp"

namespace vemra {

bool validUserName(std::string_view name) {
  if (name.empty() || name.size() > kMaxUserNameBytes) return false;
  for (const char c : name) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && c != '.' && c != '_' && c != '@' && c != '-') return false;
  }
  return true;
}

}  // namespace vemra
