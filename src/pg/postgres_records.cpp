/*
 * Converts an article to the text of its database record and back, reporting a failed write as an
 * empty string and a failed read as an error.
 */
#include "pg/postgres_records.hpp"

#include "content/content_json.hpp"
#include "json/json_reader.hpp"
#include "json/json_writer.hpp"

namespace vemra::pg {

std::string encodeRecord(const content::Content& c) {
  std::string out;
  json::Writer w(out);
  content::writeStoredContent(w, c);
  return w.ok() ? out : std::string();
}

Result<content::Content> decodeRecord(std::string_view record, std::uint64_t id) {
  auto doc = json::parseDocument(record);
  content::Content c;
  std::string_view badKey;
  if (!doc || !content::readStoredContent(*doc, c, badKey)) {
    return fail(ErrorKind::Unavailable,
                "postgres: the record of article " + std::to_string(id) + " does not read");
  }
  // Set after reading, so the id passed in replaces whatever the record gave.
  c.id = id;
  return c;
}

}  // namespace vemra::pg
