/*
 * Looks up header fields through the message's own index operator, without copying the value.
 */
#include "http/http_types.hpp"

namespace vemra::http {

std::string_view Request::header(std::string_view name) const { return message[name]; }

}  // namespace vemra::http
