/*
 * Converts articles to and from the JSON text stored in the database.
 */
#include "service/postgres_records.hpp"

#include "platform/json_reader.hpp"
#include "platform/json_writer.hpp"
#include "service/content_json.hpp"

namespace vemra::pg {

// Returns an empty string when the writer reports a failure.
std::string encodeRecord(const Content& c) {
  std::string out;
  json::Writer w(out);
  writeStoredContent(w, c);
  return w.ok() ? out : std::string();
}

Result<Content> decodeRecord(std::string_view record, std::uint64_t id) {
  auto doc = json::parseDocument(record);
  Content c;
  std::string_view badKey;
  if (!doc || !readStoredContent(*doc, c, badKey)) {
    return fail(ErrorKind::Unavailable,
                "postgres: the record of article " + std::to_string(id) + " does not read");
  }
  // Set last, so the id given by the caller wins over anything read from the record.
  c.ID = id;
  return c;
}

}  // namespace vemra::pg
