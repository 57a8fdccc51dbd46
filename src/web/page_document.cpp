/*
 * Builds HTML pages by splicing text into one prepared document. The constructor inserts the feed
 * link and records offsets into site_ for the title text, the end of the head and the empty root
 * element; forArticle copies the stretches between those offsets in ascending order and writes the
 * article's parts in the gaps. An offset of npos marks a missing place, and the matching insertion
 * is then skipped or done elsewhere. Since the offsets hold only for the final site_, it must not
 * change after construction.
 */
#include "web/page_document.hpp"

#include <boost/beast/core/string.hpp>

#include "web/markup_text.hpp"

namespace vemra::web {
namespace {

constexpr std::string_view kRoot = "<div id=\"root\">";
constexpr std::string_view kRootClose = "</div>";

constexpr std::string_view kFeedLink =
    "  <link rel=\"alternate\" type=\"application/atom+xml\" href=\"/feed.xml\">\n  ";

// Where `needle` (lower-case) first occurs in `text` from `from` on, letter case ignored.
std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
  for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
    if (boost::beast::iequals(text.substr(at, needle.size()), needle)) return at;
  }
  return std::string_view::npos;
}

// open must end inside a quoted attribute, as in content=", because the closing quote and bracket
// are added here.
void appendTag(std::string& out, std::string_view open, std::string_view value) {
  out += "  ";
  out += open;
  appendMarkupEscaped(out, value);
  out += "\">\n  ";
}

void appendLeadImage(std::string& out, const LeadImage& image) {
  appendTag(out, "<meta property=\"og:image\" content=\"", image.url);
  if (image.width == 0) return;
  appendTag(out, "<meta property=\"og:image:width\" content=\"", std::to_string(image.width));
  appendTag(out, "<meta property=\"og:image:height\" content=\"", std::to_string(image.height));
}

// The article as the reading view shows it, for readers without the script.
void appendArticle(std::string& out, const content::Content& article, std::string_view bodyHtml) {
  out += "<main class=\"shell\"><article class=\"detail-page\"><div class=\"detail-heading\">";
  out += "<h1 dir=\"auto\">";
  appendMarkupEscaped(out, article.title);
  out += "</h1><p class=\"muted\" dir=\"auto\">";
  appendMarkupEscaped(out, article.summary);
  out += "</p><p class=\"muted\">by ";
  appendMarkupEscaped(out, article.author);
  std::string published;
  if (article.publishedAt && appendRfc3339(published, *article.publishedAt)) {
    out += " · published <time datetime=\"";
    out += published;
    out += "\">";
    // The first ten characters are the YYYY-MM-DD date, without the time.
    out += published.substr(0, 10);
    out += "</time>";
  }
  out += "</p></div><div class=\"body-copy article-body\" dir=\"auto\">";
  // Goes in unescaped, so it must already be finished HTML, unlike the title, summary and author
  // above.
  out += bodyHtml;
  out += "</div></article></main>";
}

}  // namespace

PageDocument::PageDocument(std::string_view built) : site_(built) {
  headEnd_ = findNoCase(built, "</head>");
  if (headEnd_ == std::string_view::npos) return;
  site_.insert(headEnd_, kFeedLink);
  // Points at "</head>" again after the insertion, so article tags land behind the feed link.
  headEnd_ += kFeedLink.size();

  const std::size_t root = site_.find(kRoot, headEnd_);
  // Accepted only when the element closes at once, because forArticle later skips exactly this one
  // "</div>".
  if (root != std::string::npos &&
      site_.compare(root + kRoot.size(), kRootClose.size(), kRootClose) == 0) {
    rootInner_ = root + kRoot.size();
  }

  const std::size_t title = findNoCase(site_, "<title");
  const std::size_t open = title == std::string::npos ? title : site_.find('>', title);
  const std::size_t close = open == std::string::npos ? open : findNoCase(site_, "</title>", open);
  // A title that closes past the head, such as one inside an inline SVG, is not the page's own.
  if (close == std::string::npos || close > headEnd_) {
    titleStart_ = titleEnd_ = std::string::npos;
    return;
  }
  // With "<title>Site</title>" at 100, open is 106, the text runs from 107 up to 111 and
  // siteTitle_ is "Site".
  titleStart_ = open + 1;
  titleEnd_ = close;
  siteTitle_ = site_.substr(titleStart_, titleEnd_ - titleStart_);
}

std::string PageDocument::forArticle(const content::Content& article, std::string_view base,
                                     std::string_view bodyHtml, std::string_view articleJson,
                                     std::string_view articleTag,
                                     const std::optional<LeadImage>& image) const {
  if (headEnd_ == std::string::npos) return site_;
  const std::string_view site = site_;
  std::string url(base);
  url += "/content/";
  url += article.slug;

  std::string out;
  out.reserve(site.size() + 3 * article.summary.size() + 3 * article.title.size() +
              bodyHtml.size() + articleJson.size() + 1024);
  std::size_t copied = 0;
  if (titleStart_ != std::string::npos) {
    out += site.substr(0, titleStart_);
    appendMarkupEscaped(out, article.title);
    // Leaves out the old title text; the copy below resumes at its "</title>".
    copied = titleEnd_;
  }
  out += site.substr(copied, headEnd_ - copied);
  if (titleStart_ == std::string::npos) {
    out += "  <title>";
    appendMarkupEscaped(out, article.title);
    out += "</title>\n  ";
  }
  appendTag(out, "<meta name=\"description\" content=\"", article.summary);
  appendTag(out, "<link rel=\"canonical\" href=\"", url);
  appendTag(out, "<meta property=\"og:title\" content=\"", article.title);
  appendTag(out, "<meta property=\"og:description\" content=\"", article.summary);
  appendTag(out, "<meta property=\"og:type\" content=\"", "article");
  appendTag(out, "<meta property=\"og:url\" content=\"", url);
  if (image) appendLeadImage(out, *image);
  // Without an empty root the page still carries the tags in its head, but neither the article nor
  // its JSON.
  if (rootInner_ == std::string::npos) {
    out += site.substr(headEnd_);
    return out;
  }
  out += site.substr(headEnd_, rootInner_ - headEnd_);
  appendArticle(out, article, bodyHtml);
  // Closes the root by hand so that the script lands beside it; the last copy then skips the built
  // "</div>".
  out += kRootClose;
  // The encoder writes every "<" as \u003c, so nothing in the JSON can end the element.
  out += "<script type=\"application/json\" id=\"article-data\" data-etag=\"";
  appendMarkupEscaped(out, articleTag);
  out += "\">";
  if (articleJson.ends_with('\n')) articleJson.remove_suffix(1);
  out += articleJson;
  out += "</script>";
  out += site.substr(rootInner_ + kRootClose.size());
  return out;
}

}  // namespace vemra::web
