// Feed entries carry their images with absolute addresses: a feed is read away from the site.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/layers.hpp"
#include "support/xml_query.hpp"
#include "web/feed_documents.hpp"

namespace vemra {
namespace {

// Calls atomFeed directly, without an App or a store. A src with a single leading slash gets the
// base put before it; a full address and one starting with "//" already name their host and stay.
// Escaped text that merely looks like an image is left alone, and so is a link's href.
TEST(FeedImages, ImagesOnTheSiteAreMadeAbsoluteAndOthersKept) {
  const std::string base = "https://backlog.example.org";
  const struct {
    std::string body, content;
  } cases[] = {
      {R"(<p><img src="/media/a.png" alt="a" /></p>)",
       R"(<p><img src="https://backlog.example.org/media/a.png" alt="a" /></p>)"},
      {R"(<img src="/a.png" alt="" /><img src="https://cdn.example/b.png" alt="" /><img src="/c.gif" alt="" />)",
       R"(<img src="https://backlog.example.org/a.png" alt="" /><img src="https://cdn.example/b.png" alt="" /><img src="https://backlog.example.org/c.gif" alt="" />)"},
      {R"(<img src="//cdn.example/x.png" alt="" />)",
       R"(<img src="//cdn.example/x.png" alt="" />)"},
      {R"(<p>&lt;img src="/x.png"&gt; <a href="/content/x">x</a></p>)",
       R"(<p>&lt;img src="/x.png"&gt; <a href="/content/x">x</a></p>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    content::Content article;
    article.slug = "pictured";
    article.title = "Pictured";
    article.updatedAt = Time::withOffset(1'710'000'000, 0, 0);
    // Bodies are handed over beside the articles, one for each; the view stays valid because
    // c.body outlives the call.
    const std::string_view bodies[] = {c.body};
    const std::string feed = atomFeed({&article, 1}, bodies, base, "Site");
    // Parsing undoes the XML escaping once, so the comparison is with the HTML itself.
    EXPECT_EQ(testing::xpath(feed, "string(//*[local-name()='content'])").value_or("<no parse>"),
              c.content);
  }
}

}  // namespace
}  // namespace vemra
