#pragma once
// A listening socket handed over by the service manager (socket activation: LISTEN_PID names
// this process and LISTEN_FDS counts the sockets from descriptor 3). The socket outlives every
// process that serves it, so that connections made while one process stops and the next starts
// wait in its queue instead of being refused.

#include <optional>

#include "base/error.hpp"

namespace vemra::config {

// The descriptor of the one socket passed to this process, or nothing when none was passed (or
// the variables name another process). The variables are removed, so that nothing this process
// starts takes them for its own. Errors: more than one socket passed.
Result<std::optional<int>> serviceManagerSocket();

}  // namespace vemra::config
