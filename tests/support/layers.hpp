#pragma once
// Test code names the project's types and functions without their layer: in tests, and only
// there, every layer's namespace is open inside vemra. The code under test spells its layers out.

namespace vemra::auth {}
namespace vemra::config {}
namespace vemra::content {}
namespace vemra::http {}
namespace vemra::metrics {}
namespace vemra::store {}
namespace vemra::web {}

namespace vemra {
using namespace vemra::auth;
using namespace vemra::config;
using namespace vemra::content;
using namespace vemra::http;
using namespace vemra::metrics;
using namespace vemra::store;
using namespace vemra::web;
}  // namespace vemra
