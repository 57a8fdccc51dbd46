/*
 * One static throttle serves all callers, so their messages share its limit.
 */
#include "http/out_of_memory.hpp"

#include "base/log.hpp"

namespace vemra::http {

void reportOutOfMemory(std::string_view what) {
  static LogThrottle throttle;
  throttle.log(what);
}

}  // namespace vemra::http
