#pragma once
// In-process doubles for the HTTP layer's tests: a request builder, a content store whose state
// is set by the test, and a verifier that identifies any request carrying a test header.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/sso_verifier.hpp"
#include "http/http_types.hpp"
#include "store/content_store.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/content_cache.hpp"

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
  c.slug = std::move(slug);
  c.title = "Title of " + c.slug;
  c.body = "Body";
  c.status = "published";
  c.author = std::move(author);
  return c;
}

// A reader who sees every status, as every reader did before drafts were private: the view the
// answer cache's own tests ask for.
inline Viewer everyone() {
  return Viewer{.name = {}, .editor = false, .draftsPublic = true, .now = Time::now()};
}

// A store whose state is set by the test: `items` in store order, the category table and the
// known badges; counts how often its state was read. Writes and history are not used by these
// endpoints and fail.
class FakeStore final : public ContentStore {
 public:
  std::vector<Content> items;
  std::vector<Category> categories;
  std::vector<Badge> badges;
  mutable int calls = 0;

  std::shared_ptr<const ContentState> snapshot() const override {
    ++calls;
    auto tables = std::make_shared<ContentTables>();
    for (const Category& c : categories) {
      tables->categoryOrder.push_back(c.slug);
      tables->categories.emplace(c.slug, c.name);
    }
    for (const Badge& b : badges) tables->knownBadges.push_back(b.name);
    std::vector<ContentState::Article> articles;
    for (const Content& c : items) articles.push_back(std::make_shared<const Content>(c));
    return std::make_shared<const ContentState>(std::move(tables), std::move(articles));
  }
  Result<Content> create(Content, const Actor&) override { return unused(); }
  Result<Content> update(Content, const Actor&, const TagCondition&) override { return unused(); }
  Result<Content> restore(std::string_view, const Actor&) override { return unused(); }
  Status purge(std::string_view, const Actor&) override { return unused(); }
  Status remove(std::string_view, const Actor&, const TagCondition&) override { return unused(); }
  Result<std::vector<RevisionSummary>> revisions(std::string_view, std::int64_t,
                                                 std::int64_t) const override {
    return unused();
  }
  Result<RevisionDetail> revision(std::string_view, std::uint64_t) const override {
    return unused();
  }
  Result<StoreCopy> copy() const override { return unused(); }

 private:
  std::unexpected<Error> unused() const {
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

  CredentialSource authenticate(const http::Request& r) const override {
    ++asked;
    return r.header("X-Test-Identity").empty() ? CredentialSource::None : CredentialSource::Header;
  }
  std::string headerName() const override { return header_; }

 private:
  std::string header_;
};

// The answers of a test double as the handler reads them: encoded afresh for every request, so
// that the double may change its state in between. The store must outlive the answers.
inline std::shared_ptr<const ContentCache> freshAnswers(
    const std::shared_ptr<ContentStore>& store) {
  return std::make_shared<const ContentCache>(*store, ContentCache::kNoBudget);
}

// The answers of a real store as the server wires them: cached by snapshot version.
inline std::shared_ptr<const ContentCache> cachedAnswers(
    const std::shared_ptr<ContentStore>& store) {
  return std::make_shared<const ContentCache>(*store);
}

// The application over a test double, answering for `origins`; `draftsPublic` lists every status
// for everyone.
inline std::unique_ptr<App> appOver(std::shared_ptr<ContentStore> store,
                                    std::shared_ptr<const ITokenVerifier> sso,
                                    std::shared_ptr<DemoAuth> demo = nullptr,
                                    std::optional<AssetTree> assets = std::nullopt,
                                    std::string origins = "https://app.example",
                                    bool draftsPublic = false) {
  auto answers = freshAnswers(store);
  return std::make_unique<App>(AppParts{.store = std::move(store),
                                        .answers = std::move(answers),
                                        .assets = std::move(assets),
                                        .sso = std::move(sso),
                                        .demo = std::move(demo),
                                        .draftsPublic = draftsPublic},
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
