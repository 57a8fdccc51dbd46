#pragma once
// Who may see an article: the one rule that lists, search, single reads, the feed, the sitemap,
// link previews and the history apply. Unpublished work (a draft, an article in review) and a
// publication whose time is still to come are their author's and the editors' alone; for anyone
// else they do not exist. The rule reads no clock: the viewer carries the instant it asks at, so
// a scheduled article appears when that instant passes, with no write. Pure functions.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/time.hpp"
#include "content/content.hpp"
#include "content/content_state.hpp"

namespace vemra::content {

// Who is looking, and when.
struct Viewer {
  std::string name;     // empty: an anonymous reader
  bool editor = false;  // sees everything
  // Drafts and articles in review are listed for everyone (a site that wants them public);
  // scheduled articles still wait for their time.
  bool draftsPublic = false;
  Time now;
};

// Whether anyone at all may see the article at `now`: it is neither a draft nor in review, and
// its publication time, if any, has come.
bool publiclyVisible(const Content& article, const Time& now);

// Whether the viewer may see the article: publicly visible, or the viewer is its author or an
// editor, or drafts are public and its publication time has come.
bool maySee(const Content& article, const Viewer& viewer);

// Whether the viewer sees more than an anonymous reader could: an author or editor. Answers for
// such a viewer are never shared with other readers.
bool seesPrivateWork(const Viewer& viewer);

// The anonymous view of a state changes with its version and whenever a scheduled publication
// time passes. This counts those passings: equal epochs for the same state version mean the
// anonymous view is the same, so an answer cache keyed on both never serves a stale "not yet".
// Looks at the whole state only when the version changes or the next scheduled time is reached.
// Safe for concurrent use.
class VisibilityEpoch {
 public:
  std::uint64_t at(const ContentState& state, const Time& now);

 private:
  std::mutex mu_;
  std::uint64_t version_ = 0;
  bool known_ = false;
  std::optional<Time> next_;  // the earliest publication time still to come; none: no change due
  std::uint64_t epoch_ = 0;
};

}  // namespace vemra::content
