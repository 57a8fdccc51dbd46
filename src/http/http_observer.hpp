#pragma once
// What the HTTP server tells an observer about its connections (for metrics). Calls come from
// every server thread at once; implementations must be safe for that and must not block.

#include <cstddef>

namespace vemra::http {

class ConnectionObserver {
 public:
  virtual ~ConnectionObserver() = default;
  virtual void opened() = 0;
  virtual void closed() = 0;
  // Bytes of one response written to the socket.
  virtual void sent(std::size_t bytes) = 0;
};

}  // namespace vemra::http
