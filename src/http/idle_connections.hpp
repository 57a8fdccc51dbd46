#pragma once
// The kept-alive connections of one io_context that wait for their next request, the longest
// waiting first, so that a server short of descriptors can close those first. Used only by the
// thread that runs that context; no lock.

#include <boost/intrusive/list.hpp>
#include <cstddef>

namespace vemra::http {

class IdleConnections {
 public:
  // A connection that can be on the list. It leaves the list by itself when destroyed. Not
  // polymorphic, so that connections stay plain objects: close ends the connection, called once
  // it has been taken off the list.
  class Member : public boost::intrusive::list_base_hook<
                     boost::intrusive::link_mode<boost::intrusive::auto_unlink>> {
   public:
    using Close = void (*)(Member&);
    explicit Member(Close close) : close_(close) {}

   private:
    friend class IdleConnections;
    Close close_;
  };

  void enter(Member& member) { waiting_.push_back(member); }
  static void leave(Member& member) { member.unlink(); }

  // Closes up to `count` of the connections that have waited longest; how many it closed.
  std::size_t closeLongestWaiting(std::size_t count) {
    std::size_t closed = 0;
    while (closed < count && !waiting_.empty()) {
      Member& oldest = waiting_.front();
      waiting_.pop_front();
      oldest.close_(oldest);
      ++closed;
    }
    return closed;
  }

 private:
  boost::intrusive::list<Member, boost::intrusive::constant_time_size<false>> waiting_;
};

}  // namespace vemra::http
