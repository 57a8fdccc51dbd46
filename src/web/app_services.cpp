#include "web/app_services.hpp"

namespace vemra::web {

AppServices::AppServices(AppParts parts)
    : store(std::move(parts.store)),
      answers(std::move(parts.answers)),
      assets(std::move(parts.assets)),
      demo(parts.demo),
      publicUrl(std::move(parts.publicUrl)),
      loginUrl(std::move(parts.loginUrl)),
      metrics(parts.metrics),
      identities(std::move(parts.sso), std::move(parts.demo), std::move(parts.identityRules)) {
  if (const auto index = assets ? assets->readFile("index.html") : std::nullopt) {
    page.emplace(*index);
  }
}

}  // namespace vemra::web
