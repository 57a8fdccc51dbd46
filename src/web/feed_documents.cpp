/*
 * Builds the feed, the sitemap and robots.txt by appending to strings, escaping text as it is
 * written. Each feed entry and sitemap record is put together in a string of its own and joined to
 * the document only when complete, so an article whose time cannot be written leaves no half-open
 * element behind. newestPublished picks and orders the articles beforehand; atomFeed keeps the
 * order it is given.
 */
#include "web/feed_documents.hpp"

#include <algorithm>

#include "web/lead_image.hpp"
#include "web/markup_text.hpp"

namespace vemra::web {
namespace {

// Only `text` is escaped; `indent` and `name` go out as they stand and must already be valid
// markup.
void appendElement(std::string& out, std::string_view indent, std::string_view name,
                   std::string_view text) {
  out += indent;
  out += '<';
  out += name;
  out += '>';
  appendMarkupEscaped(out, text);
  out += "</";
  out += name;
  out += ">\n";
}

// An element holding an RFC 3339 time; false (appending nothing) when the time cannot be written.
bool appendTimeElement(std::string& out, std::string_view indent, std::string_view name,
                       const Time& t) {
  std::string text;
  if (!appendRfc3339(text, t)) return false;
  appendElement(out, indent, name, text);
  return true;
}

// The address is returned unescaped, and appendElement and appendLink escape it once on output.
// `base` must not end in a slash, or the address would hold two in a row.
std::string pageAddress(std::string_view base, const content::Content& c) {
  std::string url(base);
  url += "/content/";
  url += c.slug;
  return url;
}

void appendLink(std::string& out, std::string_view indent, std::string_view rel,
                std::string_view type, std::string_view href) {
  out += indent;
  out += "<link rel=\"";
  out += rel;
  out += "\" type=\"";
  out += type;
  out += "\" href=\"";
  appendMarkupEscaped(out, href);
  out += "\"/>\n";
}

// The entry, or nothing when one of its times cannot be written.
std::string atomEntry(const content::Content& c, std::string_view bodyHtml, std::string_view base) {
  const std::string url = pageAddress(base, c);
  std::string entry = "  <entry>\n";
  appendElement(entry, "    ", "id", url);
  appendElement(entry, "    ", "title", c.title);
  appendLink(entry, "    ", "alternate", "text/html", url);
  // A missing publication time merely omits the element, while one that cannot be written gives up
  // the whole entry: the empty string tells atomFeed to skip it.
  if (c.publishedAt && !appendTimeElement(entry, "    ", "published", *c.publishedAt)) return {};
  if (!appendTimeElement(entry, "    ", "updated", c.updatedAt)) return {};
  if (!c.author.empty()) {
    entry += "    <author>\n";
    appendElement(entry, "      ", "name", c.author);
    entry += "    </author>\n";
  }
  for (const std::string& badge : content::badgesOf(c)) {
    entry += "    <category term=\"";
    appendMarkupEscaped(entry, badge);
    entry += "\"/>\n";
  }
  appendElement(entry, "    ", "summary", c.summary);
  entry += "    <content type=\"html\">";
  // Image addresses are made absolute while the body is still plain HTML; after escaping, its tags
  // would be text. The escaping is what type="html" calls for: the markup travels as character
  // data.
  appendMarkupEscaped(entry, withAbsoluteImages(bodyHtml, base));
  entry += "</content>\n  </entry>\n";
  return entry;
}

}  // namespace

std::vector<content::Content> newestPublished(std::vector<content::Content> published,
                                              std::size_t limit) {
  // A dated article goes before an undated one. Two undated articles compare false both ways, so
  // they count as equal and the stable sort keeps their given order.
  std::ranges::stable_sort(published, [](const content::Content& a, const content::Content& b) {
    if (!b.publishedAt) return a.publishedAt.has_value();
    return a.publishedAt && *a.publishedAt > *b.publishedAt;
  });
  // The size test makes this only ever shrink: without it, 3 articles and a limit of 50 would be
  // padded with 47 blank ones.
  if (published.size() > limit) published.resize(limit);
  return published;
}

Time latestUpdate(std::span<const content::Content> articles) {
  Time latest;
  for (const content::Content& c : articles) latest = std::max(latest, c.updatedAt);
  return latest;
}

std::string atomFeed(std::span<const content::Content> entries,
                     std::span<const std::string_view> bodiesHtml, std::string_view base,
                     std::string_view siteTitle) {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  appendElement(feed, "  ", "id", std::string(base) + "/feed.xml");
  appendElement(feed, "  ", "title", siteTitle);
  // Entries are collected apart because the feed's own update time is written ahead of them but
  // known only after the loop. Skipped entries do not count towards it.
  std::string body;
  Time updated;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const content::Content& c = entries[i];
    const std::string entry = atomEntry(c, bodiesHtml[i], base);
    if (entry.empty()) continue;
    body += entry;
    updated = std::max(updated, c.updatedAt);
  }
  appendTimeElement(feed, "  ", "updated", updated);
  appendLink(feed, "  ", "self", "application/atom+xml", std::string(base) + "/feed.xml");
  appendLink(feed, "  ", "alternate", "text/html", std::string(base) + "/");
  // Atom asks for an author on every entry; the site stands in for entries without one.
  feed += "  <author>\n";
  appendElement(feed, "    ", "name", siteTitle);
  feed += "  </author>\n";
  feed += body;
  feed += "</feed>\n";
  return feed;
}

std::string sitemapXml(std::span<const content::Content> articles, std::string_view base) {
  std::string map =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (const content::Content& c : articles) {
    std::string url = "  <url>\n";
    appendElement(url, "    ", "loc", pageAddress(base, c));
    // Skipping here also drops the "loc" already written, since `url` has not yet joined the map.
    if (!appendTimeElement(url, "    ", "lastmod", c.updatedAt)) continue;
    map += url;
    map += "  </url>\n";
  }
  map += "</urlset>\n";
  return map;
}

std::string robotsText(std::string_view base) {
  std::string text = "User-agent: *\nAllow: /\nSitemap: ";
  text += base;
  text += "/sitemap.xml\n";
  return text;
}

}  // namespace vemra::web
