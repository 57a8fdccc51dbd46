// Article bodies rendered as HTML: each Markdown form the site supports, headings' ids, the
// seed's plain bodies, and hostile bodies, each against the exact HTML a reader's browser gets.

#include "content/markdown.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "content/seed.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

// One Markdown body with the exact HTML expected for it; the name serves to identify the row when
// it fails.
struct RenderCase {
  std::string_view name;
  std::string body;
  std::string html;
};

// Compares the whole output, so a changed newline, attribute order or entity fails as surely as a
// missing tag.
void expectRendered(const RenderCase& c) { EXPECT_EQ(renderMarkdown(c.body), c.html) << c.name; }

TEST(MarkdownTest, RendersEachFormOfTechnicalWriting) {
  // Long enough to show a renderer that wraps or cuts long lines.
  const std::string longLine(5000, 'x');
  const RenderCase cases[] = {
      {"emphasis, inline code and a link",
       "**everything** `logrotate -d` [manual page](https://man.example/a?b=1&c=2)",
       "<p><strong>everything</strong> <code>logrotate -d</code> "
       "<a href=\"https://man.example/a?b=1&amp;c=2\">manual page</a></p>\n"},
      {"fenced code with a language, its text escaped", "```sh\necho \"<b>\" && ls\n```",
       "<pre><code class=\"language-sh\">echo &quot;&lt;b&gt;&quot; &amp;&amp; "
       "ls\n</code></pre>\n"},
      {"a very long code line stays one line", "```\n" + longLine + "\n```",
       "<pre><code>" + longLine + "\n</code></pre>\n"},
      {"table with alignment", "| a | b |\n|---|:-:|\n| 1 | 2 |",
       "<table>\n<thead>\n<tr>\n<th>a</th>\n<th align=\"center\">b</th>\n</tr>\n</thead>\n"
       "<tbody>\n<tr>\n<td>1</td>\n<td align=\"center\">2</td>\n</tr>\n</tbody>\n</table>\n"},
      {"strikethrough", "~~old~~ new", "<p><del>old</del> new</p>\n"},
      {"autolinks", "see www.example.com and https://example.com/a_b.",
       "<p>see <a href=\"http://www.example.com\">www.example.com</a> and "
       "<a href=\"https://example.com/a_b\">https://example.com/a_b</a>.</p>\n"},
      {"task list", "- [ ] open\n- [x] done",
       "<ul>\n<li><input type=\"checkbox\" disabled=\"\" aria-label=\"to do\" /> open</li>\n"
       "<li><input type=\"checkbox\" checked=\"\" disabled=\"\" aria-label=\"done\" /> "
       "done</li>\n</ul>\n"},
      {"nested lists", "1. a\n   - b\n     - c\n2. d",
       "<ol>\n<li>a\n<ul>\n<li>b\n<ul>\n<li>c</li>\n</ul>\n</li>\n</ul>\n</li>\n<li>d</li>\n</"
       "ol>\n"},
      {"an image with its alt text", "![a diagram](https://example.com/d.png \"Flow\")",
       "<p><img src=\"https://example.com/d.png\" alt=\"a diagram\" title=\"Flow\" /></p>\n"},
      {"a picture inline as data", "![dot](data:image/png;base64,AA==)",
       "<p><img src=\"data:image/png;base64,AA==\" alt=\"dot\" /></p>\n"},
      {"paragraphs and a soft break", "one\ntwo\n\nthree", "<p>one\ntwo</p>\n<p>three</p>\n"},
      {"invalid UTF-8 reads as U+FFFD",
       "a\xff"
       "b",
       "<p>a\xEF\xBF\xBD"
       "b</p>\n"},
      {"empty body", "", ""},
  };
  for (const RenderCase& c : cases) expectRendered(c);
}

// An id is the heading's text with its markup removed; a trailing run such as "?!" leaves no
// hyphen. Taken ids get a number: the second Setup becomes setup-1, so the heading Setup-1 finds
// its own id in use and becomes setup-1-1. A heading without letters falls back to "section",
// which is numbered in the same way.
TEST(MarkdownTest, HeadingsGetStableUniqueIds) {
  const RenderCase cases[] = {
      {"words lower-cased, other runs one hyphen", "## Why rotate at all?!",
       "<h2 id=\"why-rotate-at-all\">Why rotate at all?!</h2>\n"},
      {"inline markup reads as its text", "### `cron` *vs* timers",
       "<h3 id=\"cron-vs-timers\"><code>cron</code> <em>vs</em> timers</h3>\n"},
      {"a repeated title is numbered", "# Setup\n\n# Setup\n\n# Setup-1",
       "<h1 id=\"setup\">Setup</h1>\n<h1 id=\"setup-1\">Setup</h1>\n<h1 "
       "id=\"setup-1-1\">Setup-1</h1>\n"},
      {"letters of any script are kept", "# Café 日本語",
       "<h1 id=\"café-日本語\">Café 日本語</h1>\n"},
      {"no letters at all", "# !!!\n\n## ...",
       "<h1 id=\"section\">!!!</h1>\n<h2 id=\"section-1\">...</h2>\n"},
      {"setext heading", "Title\n=====", "<h1 id=\"title\">Title</h1>\n"},
      {"a heading tag in code is text", "    <h2>x</h2>",
       "<pre><code>&lt;h2&gt;x&lt;/h2&gt;\n</code></pre>\n"},
  };
  for (const RenderCase& c : cases) expectRendered(c);
}

// Raw HTML comes out as escaped text. A link with a refused scheme loses its tag but keeps its
// text, and a refused image leaves its alt text. The scheme is judged after entities are decoded,
// whatever its case and despite a leading space or a tab inside. In java%09script the tab stays
// percent-escaped, so the address is kept as written. Of a code fence's info string only the first
// word is used, with its quote escaped. PNG data is accepted as an image by the test of supported
// forms, SVG data is not.
TEST(MarkdownTest, HostileBodiesRenderInert) {
  const RenderCase cases[] = {
      {"script block", "<script>alert(1)</script>",
       "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>\n"},
      {"HTML block over lines", "<div>\n*x*\n</div>\n\nafter",
       "<p>&lt;div&gt;\n*x*\n&lt;/div&gt;</p>\n<p>after</p>\n"},
      {"inline image with onerror", "hi <img src=x onerror=alert(1)> there",
       "<p>hi &lt;img src=x onerror=alert(1)&gt; there</p>\n"},
      {"raw anchor with javascript", "<a href=\"javascript:x\">y</a>",
       "<p>&lt;a href=&quot;javascript:x&quot;&gt;y&lt;/a&gt;</p>\n"},
      {"a comment cannot hide text", "a <!-- b --> c", "<p>a &lt;!-- b --&gt; c</p>\n"},
      {"javascript: inline link", "[a](javascript:alert(1))", "<p>a</p>\n"},
      {"mixed case scheme", "[a](JaVaScRiPt:alert(1))", "<p>a</p>\n"},
      {"scheme written as entities", "[a](&#106;avascript&#58;alert(1))", "<p>a</p>\n"},
      {"scheme with a leading space", "[a](< javascript:alert(1)>)", "<p>a</p>\n"},
      {"scheme with a tab inside", "[a](<java\tscript:alert(1)>)", "<p>a</p>\n"},
      {"reference link", "[a][r]\n\n[r]: javascript:alert(1)", "<p>a</p>\n"},
      {"autolink", "<javascript:alert(1)>", "<p>javascript:alert(1)</p>\n"},
      {"image", "![x](javascript:alert(1))", "<p>x</p>\n"},
      {"link around an image", "[![x](https://example.com/i.png)](javascript:alert(1))",
       "<p><img src=\"https://example.com/i.png\" alt=\"x\" /></p>\n"},
      {"vbscript and file", "[v](vbscript:msgbox) [f](file:///etc/passwd)", "<p>v f</p>\n"},
      {"data: link", "[d](data:text/html;base64,PHNjcmlwdD4=)", "<p>d</p>\n"},
      {"SVG image as data", "![s](data:image/svg+xml,<svg/onload=alert(1)>)", "<p>s</p>\n"},
      {"percent-escaped tab stays escaped", "[e](java%09script:x)",
       "<p><a href=\"java%09script:x\">e</a></p>\n"},
      {"quote breaking out of href", "[x](https://e.com/\"onmouseover=\"alert(1))",
       "<p><a href=\"https://e.com/%22onmouseover=%22alert(1)\">x</a></p>\n"},
      {"quote breaking out of title", "[x](https://e.com/ \"a\\\" onclick=\\\"b\")",
       "<p><a href=\"https://e.com/\" title=\"a&quot; onclick=&quot;b\">x</a></p>\n"},
      {"quote breaking out of alt", "![a\" onerror=\"alert(1)](https://e.com/i.png)",
       "<p><img src=\"https://e.com/i.png\" alt=\"a&quot; onerror=&quot;alert(1)\" /></p>\n"},
      {"quote breaking out of the code language", "```js\" onload=\"x\ncode\n```",
       "<pre><code class=\"language-js&quot;\">code\n</code></pre>\n"},
      {"entities stay text", "&lt;script&gt; &#60;img src=x onerror=y&#62; &#0;",
       "<p>&lt;script&gt; &lt;img src=x onerror=y&gt; \xEF\xBF\xBD</p>\n"},
      {"direction override stays inside its paragraph", "\u202Eevil\n\nnext",
       "<p>\u202Eevil</p>\n<p>next</p>\n"},
      {"direction marks are left out of ids", "# \u202Eevil\u202C",
       "<h1 id=\"evil\">\u202Eevil\u202C</h1>\n"},
  };
  for (const RenderCase& c : cases) expectRendered(c);
}

// What the seed's bodies have always been: paragraphs apart by blank lines, shown as written.
std::string asParagraphs(std::string_view body) {
  // A second, much simpler renderer to hold renderMarkdown against. It knows paragraphs and four
  // escapes and nothing else, so the two agree only on bodies without Markdown. An empty body
  // gives an empty string, and a blank line at the very end adds no empty paragraph.
  std::string html;
  while (!body.empty()) {
    const std::size_t end = body.find("\n\n");
    html += "<p>";
    // For the last paragraph end is npos, and substr then takes all that is left.
    for (const char c : body.substr(0, end)) {
      switch (c) {
        case '&':
          html += "&amp;";
          break;
        case '<':
          html += "&lt;";
          break;
        case '>':
          html += "&gt;";
          break;
        case '"':
          html += "&quot;";
          break;
        default:
          html += c;
      }
    }
    html += "</p>\n";
    // This must come before remove_prefix: npos + 2 wraps to 1, so the loop would drop one byte
    // and render the rest again.
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 2);
  }
  return html;
}

TEST(MarkdownTest, EverySeedBodyRendersAsItsParagraphs) {
  const std::vector<Content> seed = seedCatalogue();
  // Without the size check an empty catalogue would pass, since the loop would compare nothing.
  ASSERT_EQ(seed.size(), kSeedCatalogueSize);
  // A seed body that gains emphasis, a list or a link fails here, because asParagraphs would show
  // the marks as written.
  for (const Content& c : seed) EXPECT_EQ(renderMarkdown(c.body), asParagraphs(c.body)) << c.slug;
}

}  // namespace
}  // namespace vemra
