#include "web/app_services.hpp"

#include "web/security_headers.hpp"

namespace vemra::web {

AppServices::AppServices(AppParts parts)
    : store(std::move(parts.store)),
      answers(std::move(parts.answers)),
      assets(std::move(parts.assets)),
      demo(parts.demo),
      publicUrl(std::move(parts.publicUrl)),
      metrics(parts.metrics),
      identities(std::move(parts.sso), std::move(parts.demo)) {
  if (const auto index = assets ? assets->readFile("index.html") : std::nullopt) {
    page.emplace(*index);
  }
  securityPolicy =
      contentSecurityPolicy(page ? std::string_view(page->site()) : std::string_view());
}

}  // namespace vemra::web
