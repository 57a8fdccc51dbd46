#pragma once
// In-process doubles for the HTTP layer's tests: a request builder, a content store whose answers
// are set by the test and which records how it was asked, and a verifier that identifies any
// request carrying a test header.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http_types.hpp"
#include "security/token.hpp"
#include "service/content_cache.hpp"
#include "service/content_service.hpp"
#include "service/content_store.hpp"
#include "web/app.hpp"

namespace vemra::testing_web {

using Fields = std::vector<std::pair<std::string, std::string>>;

// `path` is the already-decoded path; `query` the raw query without "?".
inline http::Request request(std::string_view method, std::string path, std::string query = {},
                             const Fields& fields = {}, std::string body = {}) {
  http::Request r;
  r.message.method_string(method);
  r.message.target(query.empty() ? path : path + "?" + query);
  r.path = std::move(path);
  r.query = std::move(query);
  for (const auto& [name, value] : fields) r.message.insert(name, value);
  r.message.body() = std::move(body);
  return r;
}

// A published article called `slug` by `author`, to seed a store with.
inline Content publishedBy(std::string slug, std::string author) {
  Content c;
  c.Slug = std::move(slug);
  c.Title = "Title of " + c.Slug;
  c.Body = "Body";
  c.Status = "published";
  c.Author = std::move(author);
  return c;
}

struct ListCall {
  std::int64_t limit = 0;
  std::int64_t offset = 0;
  std::string category;
  std::string status;
  std::vector<std::string> badges;
};

class FakeStore final : public IContentService {
 public:
  std::vector<Content> items;
  std::vector<Category> categories;
  std::vector<Badge> badges;
  // When set, every query fails with this text.
  std::optional<std::string> failure;

  // How the store was asked; `calls` counts every operation.
  mutable std::vector<ListCall> lists;
  mutable std::vector<std::string> gets;
  mutable int calls = 0;

  Result<Content> Get(std::string_view slug) const override {
    ++calls;
    gets.emplace_back(slug);
    if (failure) return fail(*failure);
    for (const Content& c : items) {
      if (c.Slug == slug) return c;
    }
    return fail(slug.size() > 200 ? "invalid slug" : "content not found");
  }
  Result<std::vector<Content>> List(std::int64_t limit, std::int64_t offset,
                                    std::string_view category, std::string_view status,
                                    std::span<const std::string> wanted) const override {
    ++calls;
    lists.push_back(ListCall{limit, offset, std::string(category), std::string(status),
                             std::vector<std::string>(wanted.begin(), wanted.end())});
    if (failure) return fail(*failure);
    return items;
  }
  Result<std::vector<Badge>> ListBadges() const override {
    ++calls;
    if (failure) return fail(*failure);
    return badges;
  }
  Result<std::vector<Category>> ListCategories() const override {
    ++calls;
    if (failure) return fail(*failure);
    return categories;
  }
  Result<Content> Update(Content) override {
    ++calls;
    return fail("not used");
  }
};

// Identifies every request that carries "X-Test-Identity", as a header credential; counts how
// often it was asked.
class FakeVerifier final : public ITokenVerifier {
 public:
  explicit FakeVerifier(std::string header = "X-SSO-Token") : header_(std::move(header)) {}
  mutable int asked = 0;

  CredentialSource Authenticate(const http::Request& r) const override {
    ++asked;
    return r.header("X-Test-Identity").empty() ? CredentialSource::None : CredentialSource::Header;
  }
  std::string HeaderName() const override { return header_; }

 private:
  std::string header_;
};

// The answers of a test double as the handler reads them: encoded afresh for every request, so
// that the double sees every question and may change its answers in between.
inline std::shared_ptr<const IEncodedContent> freshAnswers(
    std::shared_ptr<const IContentService> store) {
  return std::make_shared<ContentCache>(std::move(store), ContentCache::kNoBudget);
}

// The answers of a real store as the server wires them: cached, and cleared by the store.
inline std::shared_ptr<const IEncodedContent> cachedAnswers(
    const std::shared_ptr<ContentService>& store) {
  auto cache = std::make_shared<ContentCache>(store);
  store->setListener(cache);
  return cache;
}

// The application over a test double, answering for `origins`.
inline std::unique_ptr<App> appOver(std::shared_ptr<IContentService> store,
                                    std::shared_ptr<const ITokenVerifier> sso,
                                    std::shared_ptr<DemoAuth> demo = nullptr,
                                    std::optional<AssetTree> assets = std::nullopt,
                                    std::string origins = "https://app.example") {
  auto answers = freshAnswers(store);
  return std::make_unique<App>(AppParts{.content = std::move(store),
                                        .answers = std::move(answers),
                                        .assets = std::move(assets),
                                        .sso = std::move(sso),
                                        .demo = std::move(demo)},
                               std::move(origins));
}

inline http::Response serve(const http::RequestHandler& root, const http::Request& r) {
  http::Response w;
  root.serve(r, w);
  return w;
}

inline std::string field(const http::Response& w, std::string_view name) {
  return std::string(w[name]);
}

}  // namespace vemra::testing_web
