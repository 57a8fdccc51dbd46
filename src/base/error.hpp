#pragma once
// Results that carry their error. Nothing throws across a module boundary: every fallible
// operation returns Result<T> (a value or an Error) or Status (nothing or an Error).

#include <expected>
#include <string>
#include <string_view>

namespace vemra {

// What went wrong, so that callers choose a reply without reading the text.
enum class ErrorKind {
  BadInput,        // the request itself is refused: invalid, malformed or too large
  NotFound,        // it names something that does not exist
  NotAllowed,      // the caller may not do it
  Conflict,        // it clashes with what is stored: a name already taken
  Changed,         // what is stored is no longer the version the caller read
  StorageFailure,  // the request was fine, keeping the data failed
  Unavailable,     // the shared store cannot be reached now; try again later
};

// A plain, fixed message ("content not found") or the text of a system or parser error, with its
// kind.
struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::BadInput;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}
inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{std::move(message), kind});
}

// The error of a failed system call on a path, in the form "open data/content.json.tmp:
// permission denied": the operation, the path and the system's reason in lower case. Its kind is
// a storage failure.
Error systemError(std::string_view operation, std::string_view path, int errnum);

}  // namespace vemra
