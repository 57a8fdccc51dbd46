#pragma once
// Threads of their own for handler calls that may wait (an edit waiting for the file write that
// holds it), so that a connection thread keeps answering the reads of its other connections
// meanwhile. Internal to the HTTP server.
//
// A call runs on one of the pool's threads; the coroutine that awaits it is suspended until the
// call has returned, and resumes on its own executor, never on the pool. What the call touches
// is the caller's to hand over for that time.
//
// The pool's threads run at a lower scheduling priority than the connection threads: a save
// rewrites the whole content file, long work mostly in the kernel, and at equal priority it takes
// time slices of milliseconds from the readers sharing its CPU. Lowered, it takes a small share of
// a CPU that readers keep busy, and all of one they leave idle.

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "http/out_of_memory.hpp"

namespace vemra::http {

class HandlerPool {
 public:
  explicit HandlerPool(unsigned threads);
  // Waits for the calls running; calls not yet started are dropped with their callers.
  ~HandlerPool();
  HandlerPool(const HandlerPool&) = delete;
  HandlerPool& operator=(const HandlerPool&) = delete;

  // Runs `call` on a pool thread. What it threw is handed back, for the caller to report on its
  // own thread.
  template <class Call>
  boost::asio::awaitable<std::exception_ptr> run(Call& call) {
    namespace asio = boost::asio;
    std::exception_ptr failure;
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
        [&](auto resume) {
          asio::post(calls_, [&call, &failure, resume = std::move(resume)]() mutable {
            try {
              call();
            } catch (...) {
              failure = std::current_exception();
            }
            try {
              const auto home = asio::get_associated_executor(resume);
              asio::post(home, std::move(resume));
            } catch (const std::bad_alloc&) {
              // No memory for the way back: the caller's task ends here, as a connection's does
              // when its own I/O cannot allocate.
              reportOutOfMemory("http: out of memory after serving a request; closed it");
            }
          });
        },
        asio::use_awaitable);
    co_return failure;
  }

 private:
  boost::asio::io_context calls_;
  // Keeps the threads waiting for calls while there are none.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> waiting_;
  std::vector<std::thread> threads_;
};

}  // namespace vemra::http
