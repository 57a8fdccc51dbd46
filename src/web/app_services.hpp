#pragma once
// What the application's endpoints are given: the store and its answers, the assets, the
// identities and the site's address. Built once at start-up and never changed; safe for
// concurrent use (shared state is reached only through the store and the demo registry, which
// lock for themselves).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/demo_auth.hpp"
#include "auth/identity.hpp"
#include "auth/sso_verifier.hpp"
#include "http/asset_tree.hpp"
#include "store/content_store.hpp"
#include "store/media_store.hpp"
#include "web/content_cache.hpp"
#include "web/exchange.hpp"
#include "web/lead_image.hpp"
#include "web/page_document.hpp"

namespace vemra::web {

class RequestMetrics;

// What start-up hands the application.
struct AppParts {
  std::shared_ptr<store::ContentStore> store{};
  // Lists and single articles are read through these, encoded; over the same store.
  std::shared_ptr<const ContentCache> answers{};
  std::optional<http::AssetTree> assets{};
  // Must be set.
  std::shared_ptr<const auth::ITokenVerifier> sso{};
  // Null outside the demo profile.
  std::shared_ptr<auth::DemoAuth> demo{};
  // Who a verified request is: the single-sign-on user header and the editors.
  auth::IdentityRules identityRules{};
  // The proxy's sign-in page offered to anonymous visitors; empty: none.
  std::string loginUrl{};
  // Drafts and articles in review are everyone's to read (VEMRA_DRAFTS=public).
  bool draftsPublic = false;
  // The instant visibility is judged at (scheduled articles); null: the system clock.
  std::function<Time()> clock{};
  // The site's public address for absolute links; empty: taken from each request.
  std::string publicUrl{};
  // When set, counts every request and demo sign-in; it must outlive the application.
  RequestMetrics* metrics = nullptr;
  // The articles' images; null: kept in memory within the default bound.
  std::shared_ptr<store::MediaStore> media{};
  // The largest image an upload may be.
  std::size_t mediaMaxBytes = 10 * 1024 * 1024;
};

struct AppServices {
  explicit AppServices(AppParts parts);

  std::shared_ptr<store::ContentStore> store;
  std::shared_ptr<const ContentCache> answers;
  std::optional<http::AssetTree> assets;
  std::shared_ptr<auth::DemoAuth> demo;
  std::string publicUrl;
  std::string loginUrl;
  bool draftsPublic;
  std::function<Time()> clock;
  // The application's document as pages are answered; absent without an index.html.
  std::optional<PageDocument> page;
  // The content security policy of every reply, allowing the document's inline scripts.
  std::string securityPolicy;
  RequestMetrics* metrics;
  std::shared_ptr<store::MediaStore> media;
  std::size_t mediaMaxBytes;
  // The sizes of the images pages lead with, read once each.
  std::shared_ptr<MediaSizes> mediaSizes;
  auth::IdentityResolver identities;

  // Who is asking, as the visibility rule sees them, at the clock's instant.
  content::Viewer viewerOf(Exchange& x) const;
};

}  // namespace vemra::web
