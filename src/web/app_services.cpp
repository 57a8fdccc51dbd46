/*
 * Moves the start-up parts into the members the endpoints share, derives the page and its security
 * policy from the assets, and turns a request's identity into a viewer.
 */
#include "web/app_services.hpp"

#include "web/media_endpoints.hpp"
#include "web/security_headers.hpp"

namespace vemra::web {

// Members initialise in the header's order: demo is copied because identities still needs the
// pointer at the end, and mediaSizes reads the member media, which must stay declared before it.
AppServices::AppServices(AppParts parts)
    : store(std::move(parts.store)),
      answers(std::move(parts.answers)),
      assets(std::move(parts.assets)),
      demo(parts.demo),
      publicUrl(std::move(parts.publicUrl)),
      loginUrl(std::move(parts.loginUrl)),
      draftsPublic(parts.draftsPublic),
      clock(parts.clock ? std::move(parts.clock) : std::function<Time()>(&Time::now)),
      metrics(parts.metrics),
      media(parts.media ? std::move(parts.media) : store::mediaInMemory(kDefaultMediaMemoryBytes)),
      mediaMaxBytes(parts.mediaMaxBytes),
      mediaSizes(std::make_shared<MediaSizes>(media)),
      identities(std::move(parts.sso), std::move(parts.demo), std::move(parts.identityRules)) {
  if (const auto index = assets ? assets->readFile("index.html") : std::nullopt) {
    page.emplace(*index);
  }
  // Needs page settled first; without one the policy is built from an empty view.
  securityPolicy =
      contentSecurityPolicy(page ? std::string_view(page->site()) : std::string_view());
}

// An identity that is not ok, unavailable included, yields an empty name and no editor rights.
content::Viewer AppServices::viewerOf(Exchange& x) const {
  const auth::Identity& who = x.identity();
  return content::Viewer{.name = who.ok ? who.username : std::string(),
                         .editor = who.ok && who.editor,
                         .draftsPublic = draftsPublic,
                         .now = clock()};
}

}  // namespace vemra::web
