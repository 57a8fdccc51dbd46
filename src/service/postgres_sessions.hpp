#pragma once
// Demo sign-in sessions in the database, so that a token issued by one instance opens the session
// on every other. Only the token's SHA-256 is stored: a copy of the table opens no session.

#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "service/postgres_connection.hpp"

namespace vemra::pg {

Status recordSession(Connection& conn, std::string_view token, std::string_view username);
// The user name of the session the token opens, or empty.
Result<std::string> sessionUser(Connection& conn, std::string_view token);

}  // namespace vemra::pg
