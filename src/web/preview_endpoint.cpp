/*
 * Renders a submitted Markdown body to HTML and answers it as JSON, once the method, the
 * submission and the size have been checked in that order.
 */
#include "web/preview_endpoint.hpp"

#include "content/content_rules.hpp"
#include "content/markdown.hpp"
#include "web/content_authoring.hpp"
#include "web/json_reply.hpp"

namespace vemra::web {

void previewBody(Exchange& x) {
  http::Response& w = x.response;
  if (x.method() != "POST") return methodNotAllowed(w);
  const auto submitted = submittedBy(x, x.identity());
  if (!submitted) return;
  // Checked before the rendering is paid for; a body of exactly kMaxBodyBytes still passes.
  if (submitted->body.size() > content::kMaxBodyBytes) {
    return jsonError(w, 400, "content too large");
  }
  jsonWrite(w, 200, [&](json::Writer& j) {
    j.beginObject();
    j.key("html");
    j.string(content::renderMarkdown(submitted->body));
    j.endObject();
  });
}

}  // namespace vemra::web
