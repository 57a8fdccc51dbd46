/** The end of every page: the site's name and where feed readers and crawlers find everything. */
export function SiteFooter() {
  return (
    <footer className="site-footer">
      <span>Zadu&apos;s backlog</span>
      <nav aria-label="Site">
        <a href="/feed.xml" type="application/atom+xml">
          Feed
        </a>
        <a href="/sitemap.xml">Sitemap</a>
      </nav>
    </footer>
  );
}
