#include "web/dated_documents.hpp"

#include <algorithm>
#include <utility>

#include "content/content_tag.hpp"

namespace vemra::web {

DatedDocuments::Document DatedDocuments::dated(Made made, const Held* previous) const {
  std::string tag = content::entityTagOf(made.text);
  Document next{std::make_shared<const http::CodedBody>(std::move(made.text), std::move(tag)),
                std::max(made.latest, forgottenAt_), true};
  if (previous == nullptr) return next;
  const Document& before = previous->document;
  if (before.body->tag() == next.body->tag()) {
    next.lastModified = before.lastModified;
    next.datable = before.datable;
    return next;
  }
  // Changed now: dated no earlier than this moment, and never as the text before it.
  next.lastModified = std::max(next.lastModified, Time::now());
  if (next.lastModified.unixSeconds() <= before.lastModified.unixSeconds()) {
    next.lastModified = before.lastModified;
    next.datable = false;
  }
  return next;
}

DatedDocuments::Document DatedDocuments::get(std::string_view key, Generation generation,
                                             const std::function<Made()>& make) {
  const std::string name(key);
  {
    const std::lock_guard lock(mu_);
    const auto found = held_.find(name);
    if (hold_ && found != held_.end() && found->second.generation == generation) {
      return found->second.document;
    }
  }
  // Made outside the lock: a large feed must not hold up the readers of another document.
  Made made = make();
  const std::lock_guard lock(mu_);
  const auto found = held_.find(name);
  if (found == held_.end()) {
    if (held_.size() >= kMaxDocuments) {
      held_.erase(held_.begin());
      forgottenAt_ = Time::now();
    }
    const Document document = dated(std::move(made), nullptr);
    held_.emplace(name, Held{generation, document});
    return document;
  }
  Held& held = found->second;
  // A reader of an older state is answered from it, but what it made is not remembered.
  if (generation < held.generation) return dated(std::move(made), nullptr);
  if (hold_ && generation == held.generation) return held.document;
  held = Held{generation, dated(std::move(made), &held)};
  return held.document;
}

}  // namespace vemra::web
