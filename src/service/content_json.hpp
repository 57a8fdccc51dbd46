#pragma once
// JSON forms of the content records, in the system's conventions.

#include "platform/json_reader.hpp"
#include "platform/json_writer.hpp"
#include "service/content.hpp"

namespace vemra {

void writeContent(json::Writer& w, const Content& c);
void writeCategory(json::Writer& w, const Category& c);
void writeBadge(json::Writer& w, const Badge& b);
void writeRevision(json::Writer& w, const contentRevision& r);

// Maps a decoded value onto a fresh article by the reading rules: null leaves it empty and
// succeeds; any other non-object, or a member of the wrong kind, fails.
bool readContent(const json::Value& v, Content& c);

}  // namespace vemra
