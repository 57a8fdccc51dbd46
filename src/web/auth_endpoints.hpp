#pragma once
// The authentication endpoints: who is asking, the protected probe, and the demo accounts' list,
// sign-in and sign-out. The demo endpoints answer a wrong method exactly like an absent registry
// (`demo` null), so outside the demo profile they look like paths that do not exist. Where the
// caller's token could not be checked, the answer is 503 "store unavailable", never a guess.

#include <string_view>

#include "auth/demo_auth.hpp"
#include "web/exchange.hpp"

namespace vemra::web {

class RequestMetrics;

// Who is asking: {"authenticated", "canEdit", "username", "role" ("editor" or "author"; left out
// when anonymous), "loginUrl" (the proxy's sign-in page; left out when none)}.
void session(Exchange& x, std::string_view loginUrl);
void protectedProbe(Exchange& x);
void demoUsers(Exchange& x, const auth::DemoAuth* demo);
// `metrics`, when set, counts the sign-in.
void demoSignIn(Exchange& x, auth::DemoAuth* demo, RequestMetrics* metrics);
void demoSignOut(Exchange& x, auth::DemoAuth* demo);

}  // namespace vemra::web
