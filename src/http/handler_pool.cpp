#include "http/handler_pool.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace vemra::http {
namespace {

// Lower than the connection threads' default of 0, not the lowest: under a steady stream of
// reads a save still gets about a tenth of a CPU, so it is slowed, never starved.
constexpr int kNiceness = 10;

}  // namespace

HandlerPool::HandlerPool(unsigned threads) : waiting_(boost::asio::make_work_guard(calls_)) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this] {
      // On Linux the niceness is each thread's own; a refusal leaves it at the default.
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNiceness);
      calls_.run();
    });
  }
}

HandlerPool::~HandlerPool() {
  waiting_.reset();
  calls_.stop();
  for (std::thread& thread : threads_) thread.join();
}

}  // namespace vemra::http
