#pragma once
// The editor's preview: POST with an article as a save would send it (only "body" is looked at)
// answers {"html": the body rendered exactly as readers will get it}. Like a save it needs an
// identity, refused before the body is looked at, and its body is bounded as a saved one
// ("content too large"); nothing is stored.

#include "web/exchange.hpp"

namespace vemra::web {

void previewBody(Exchange& x);

}  // namespace vemra::web
