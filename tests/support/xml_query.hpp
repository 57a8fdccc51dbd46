#pragma once
// XPath queries over a document with xmllint (Debian's libxml2-utils), so that tests read feeds,
// sitemaps and pages the way a real parser does. Header-only.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/layers.hpp"

namespace vemra::testing {

// The text xmllint prints for `expression` over `document` (parsed as HTML when `html`), or
// nothing when the document does not parse or the query fails. Expressions use local-name(), as
// xmllint's command line binds no namespace prefixes.
inline std::optional<std::string> xpath(const std::string& document, const std::string& expression,
                                        bool html = false) {
  char path[] = "/tmp/vemra-xml-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  close(fd);
  std::ofstream(path, std::ios::binary) << document;
  std::string command = "xmllint --nonet ";
  if (html) command += "--html ";
  command += "--xpath \"" + expression + "\" " + path + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char chunk[4096];
  for (std::size_t n; pipe != nullptr && (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
    out.append(chunk, n);
  }
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  unlink(path);
  if (status != 0) return std::nullopt;
  // xmllint ends a number or a string with a line feed of its own.
  if (out.ends_with('\n')) out.pop_back();
  return out;
}

// Whether xmllint reads `document` as well-formed XML.
inline bool wellFormedXml(const std::string& document) {
  return xpath(document, "count(/*)") == "1";
}

}  // namespace vemra::testing
