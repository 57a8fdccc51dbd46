#include "content/markdown.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <utf8proc.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/text.hpp"

namespace vemra::content {
namespace {

// Safe mode is cmark's default: raw HTML is left out and the addresses it deems dangerous blanked.
constexpr int kOptions = CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8;
constexpr const char* kExtensions[] = {"table", "strikethrough", "autolink", "tasklist"};

struct ParserFree {
  void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeFree {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};
struct IterFree {
  void operator()(cmark_iter* i) const { cmark_iter_free(i); }
};

void registerExtensionsOnce() {
  static const bool registered = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return true;
  }();
  (void)registered;
}

// The address as a browser reads it: spaces, tabs, line feeds and other controls dropped, ASCII
// letters lower-cased.
std::string browserForm(std::string_view url) {
  std::string form;
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20) continue;
    form.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return form;
}

bool dangerousAddress(std::string_view url, bool image) {
  const std::string form = browserForm(url);
  if (form.starts_with("javascript:") || form.starts_with("vbscript:") ||
      form.starts_with("file:")) {
    return true;
  }
  if (!form.starts_with("data:")) return false;
  if (!image) return true;
  // The picture formats a browser decodes without running anything.
  for (const std::string_view kind : {"png", "gif", "jpeg", "webp"}) {
    if (form.starts_with(std::string("data:image/") + std::string(kind))) return false;
  }
  return true;
}

// Replaces node by its children, which keep their place in the text.
void unwrap(cmark_node* node) {
  while (cmark_node* child = cmark_node_first_child(node)) cmark_node_insert_before(node, child);
  cmark_node_free(node);
}

void appendPlainText(std::string& out, cmark_node* node) {
  for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
    const cmark_node_type type = cmark_node_get_type(child);
    if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE) {
      out += cmark_node_get_literal(child);
    } else {
      appendPlainText(out, child);
    }
  }
}

// Letters and digits of the heading's text, lower-cased, every other run one hyphen.
std::string anchorOf(cmark_node* heading) {
  std::string plain;
  appendPlainText(plain, heading);
  std::string id;
  bool gap = false;
  for (std::string_view rest = plain; !rest.empty();) {
    const text::CodePoint c = text::decodeFirst(rest);
    const std::string_view bytes = rest.substr(0, c.length);
    rest.remove_prefix(c.length);
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c.value));
    const bool word = c.valid && category >= UTF8PROC_CATEGORY_LU &&
                      category <= UTF8PROC_CATEGORY_NO &&
                      (category <= UTF8PROC_CATEGORY_LO || category >= UTF8PROC_CATEGORY_ND);
    if (!word) {
      gap = !id.empty();
      continue;
    }
    if (gap) id.push_back('-');
    gap = false;
    id += text::toLower(bytes);
  }
  return id.empty() ? "section" : id;
}

// The first of anchor, anchor-1, anchor-2, ... not taken yet, then taken.
std::string uniqueAnchor(std::string anchor, std::set<std::string>& taken) {
  std::string id = anchor;
  for (int n = 1; taken.contains(id); ++n) id = anchor + '-' + std::to_string(n);
  taken.insert(id);
  return id;
}

// Raw HTML as the text it is: an inline piece becomes text in its place, a block a paragraph of
// its text, so that a reader sees what the author typed and nothing of it is interpreted.
void showAsText(cmark_node* html) {
  std::string_view literal = cmark_node_get_literal(html);
  cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
  cmark_node* replacement = text;
  if (cmark_node_get_type(html) == CMARK_NODE_HTML_BLOCK) {
    while (literal.ends_with('\n')) literal.remove_suffix(1);
    replacement = cmark_node_new(CMARK_NODE_PARAGRAPH);
    cmark_node_append_child(replacement, text);
  }
  cmark_node_set_literal(text, std::string(literal).c_str());
  cmark_node_replace(html, replacement);
  cmark_node_free(html);
}

// Shows raw HTML as text and drops the dangerous addresses; the ids of the headings, in document
// order. Nodes are changed after the walk, which must not see its tree change.
std::vector<std::string> makeSafe(cmark_node* document) {
  std::vector<std::string> anchors;
  std::set<std::string> taken;
  std::vector<cmark_node*> raw;
  std::vector<cmark_node*> dropped;
  {
    const std::unique_ptr<cmark_iter, IterFree> walk(cmark_iter_new(document));
    for (cmark_event_type e; (e = cmark_iter_next(walk.get())) != CMARK_EVENT_DONE;) {
      if (e != CMARK_EVENT_ENTER) continue;
      cmark_node* node = cmark_iter_get_node(walk.get());
      const cmark_node_type type = cmark_node_get_type(node);
      if (type == CMARK_NODE_HEADING) anchors.push_back(uniqueAnchor(anchorOf(node), taken));
      if (type == CMARK_NODE_HTML_INLINE || type == CMARK_NODE_HTML_BLOCK) raw.push_back(node);
      if ((type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE) &&
          dangerousAddress(cmark_node_get_url(node), type == CMARK_NODE_IMAGE)) {
        dropped.push_back(node);
      }
    }
  }
  for (cmark_node* html : raw) showAsText(html);
  // Innermost first, so that a dropped link inside another is unwrapped before its parent.
  for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) unwrap(*it);
  return anchors;
}

// The rendered HTML with each heading's opening tag given its id. In safe mode every "<" of the
// text is escaped, so each "<hN>" the renderer wrote opens a heading, in document order.
std::string withAnchors(std::string_view html, const std::vector<std::string>& anchors) {
  std::string out;
  out.reserve(html.size() + 16 * anchors.size());
  auto anchor = anchors.begin();
  for (std::size_t at = 0; at < html.size();) {
    const std::size_t tag = html.find("<h", at);
    const bool heading = tag != std::string_view::npos && tag + 3 < html.size() &&
                         html[tag + 2] >= '1' && html[tag + 2] <= '6' && html[tag + 3] == '>';
    const std::size_t next = tag == std::string_view::npos ? html.size() : tag + 3;
    out.append(html.substr(at, next - at));
    at = next;
    if (heading && anchor != anchors.end()) {
      out += " id=\"";
      out += *anchor++;
      out += '"';
    }
  }
  return out;
}

// A task's box names its state, since it has no label of its own for assistive technology. As
// with headings, only the renderer can have written these tags.
void nameTaskBoxes(std::string& html) {
  constexpr std::pair<std::string_view, std::string_view> kBoxes[] = {
      {"<input type=\"checkbox\" checked=\"\" disabled=\"\" />",
       "<input type=\"checkbox\" checked=\"\" disabled=\"\" aria-label=\"done\" />"},
      {"<input type=\"checkbox\" disabled=\"\" />",
       "<input type=\"checkbox\" disabled=\"\" aria-label=\"to do\" />"},
  };
  for (const auto& [box, named] : kBoxes) {
    for (std::size_t at = html.find(box); at != std::string::npos;
         at = html.find(box, at + named.size())) {
      html.replace(at, box.size(), named);
    }
  }
}

}  // namespace

std::string renderMarkdown(std::string_view body) {
  registerExtensionsOnce();
  const std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(kOptions));
  for (const char* name : kExtensions) {
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension(name));
  }
  const std::string valid = text::toValidUtf8(body);
  cmark_parser_feed(parser.get(), valid.data(), valid.size());
  const std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));
  const std::vector<std::string> anchors = makeSafe(document.get());
  char* html =
      cmark_render_html(document.get(), kOptions, cmark_parser_get_syntax_extensions(parser.get()));
  std::string out = withAnchors(html, anchors);
  nameTaskBoxes(out);
  cmark_get_default_mem_allocator()->free(html);
  return out;
}

}  // namespace vemra::content
