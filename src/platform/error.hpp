#pragma once
// Results that carry their error. Nothing throws across a module boundary: every fallible
// operation returns Result<T> (a value or an Error) or Status (nothing or an Error).

#include <expected>
#include <string>
#include <string_view>

namespace vemra {

// A plain, fixed message ("content not found") or the text of a system or parser error.
struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// The error of a failed system call on a path, in the form "open data/content.json.tmp:
// permission denied": the operation, the path and the system's reason in lower case.
Error systemError(std::string_view operation, std::string_view path, int errnum);

}  // namespace vemra
