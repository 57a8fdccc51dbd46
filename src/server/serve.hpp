#pragma once
// Serving the site: the start-up sequence, then requests until a termination signal or a failure.

#include "config/config.hpp"

namespace vemra::server {

// Builds every long-lived component in a fixed order, logs the warnings, the profile and
// listening lines and serves. SIGTERM or SIGINT stops it gracefully (see serve.cpp): the return
// is then 0. Any failure on the way is logged as one line and ends the process with status 1.
int serve(const config::Config& config);

}  // namespace vemra::server
