#pragma once
// The application's HTML document as the server answers page requests: the document as built,
// with a link to the feed in its head, and for an article's page that article's title,
// description, canonical address and Open Graph tags, so that a link to it pasted anywhere
// previews without running the script, and the article itself (title, summary, byline, date and
// rendered body) inside the application's root element, so that it reads before the script has
// loaded or without it, with the article's JSON beside it for the application to take over
// from. Built once at start-up; immutable afterwards.

#include <optional>
#include <string>
#include <string_view>

#include "content/content.hpp"
#include "web/lead_image.hpp"

namespace vemra::web {

class PageDocument {
 public:
  // From the built index.html. A document without a "</head>" is answered as it is.
  explicit PageDocument(std::string_view built);

  // The document of every page that is not an article's.
  const std::string& site() const { return site_; }
  // The built document's own title text, as written there (already HTML text).
  std::string_view siteTitle() const { return siteTitle_; }

  // The document of the page of `article`, whose address is `base` + "/content/" + slug, with its
  // body's HTML, and its JSON (ContentCache::renderedArticle) and entity tag as the application
  // reads them. Its lead image, when it has one, is its link previews' og:image.
  std::string forArticle(const content::Content& article, std::string_view base,
                         std::string_view bodyHtml, std::string_view articleJson,
                         std::string_view articleTag,
                         const std::optional<LeadImage>& image = std::nullopt) const;

 private:
  std::string site_;
  std::string siteTitle_;
  // site_ split around its title text (the title element inserted when the document has none),
  // and the point just before "</head>", for the article's tags.
  std::size_t titleStart_ = 0;
  std::size_t titleEnd_ = 0;
  std::size_t headEnd_ = 0;
  // Just inside an empty '<div id="root">' of the body, where the article goes; npos: none.
  std::size_t rootInner_ = std::string::npos;
};

}  // namespace vemra::web
