#pragma once
// The server's request handling in-process, for fuzz targets: a small store over an in-memory
// content file, the demo accounts with passwords, the single-sign-on verifier and a tiny asset
// tree, wired as start-up wires them. Session tokens come from a fixed cycle of four instead of
// the kernel, so every token that can ever open a session is known: token 0 is zadu's session,
// opened at construction, and the fuzzer may write it into requests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "auth/demo_auth.hpp"
#include "auth/sso_verifier.hpp"
#include "content/seed.hpp"
#include "http/asset_tree.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"
#include "web/app.hpp"
#include "web/content_cache.hpp"

namespace vemra::fuzzing {

inline constexpr std::string_view kOrigin = "http://localhost:5173";
inline constexpr std::string_view kSsoHeader = "X-SSO-Token";
inline constexpr std::string_view kSsoCookie = "sso";
inline constexpr std::string_view kSsoToken = "sso-shared-secret";
inline constexpr std::string_view kZaduPassword = "zadu-pass";
inline constexpr std::string_view kTuxPassword = "tux-pass";
inline constexpr std::string_view kContentFile = "data/content.json";
inline constexpr std::size_t kTokenCycle = 4;
inline constexpr std::size_t kTokenBytes = 24;

// Token k: the bytes k * 24 to k * 24 + 23 in lower-case hexadecimal; token 0 is
// "000102030405060708090a0b0c0d0e0f1011121314151617".
inline std::string cycleToken(std::size_t k) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (std::size_t i = 0; i < kTokenBytes; ++i) {
    const auto b = static_cast<unsigned char>(k * kTokenBytes + i);
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0x0F]);
  }
  return token;
}

class InProcessServer {
 public:
  InProcessServer() {
    // Six generated articles by zadu, tux and gopher in turn, and a draft of the single-sign-on
    // identity, so that every kind of identity owns something it may edit.
    for (std::int64_t i = 70; i < 76; ++i) seed_.push_back(generatedContent(i));
    Content owned = generatedContent(76);
    owned.slug = "sso-draft";
    owned.status = "draft";
    owned.author = "sso-owner";
    owned.title = "Draft <of> the \"proxy\" & friends \u2028";
    seed_.push_back(std::move(owned));

    for (std::size_t k = 0; k < kTokenCycle; ++k) tokens_[k] = cycleToken(k);
    const std::map<std::string, std::string> passwords{{"zadu", std::string(kZaduPassword)},
                                                       {"tux", std::string(kTuxPassword)}};
    demo_ = std::make_shared<DemoAuth>(
        passwords,
        [this](std::span<unsigned char> bytes) {
          const std::size_t k = issued_++ % kTokenCycle;
          for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<unsigned char>(k * kTokenBytes + i);
          }
          return Status{};
        },
        // Each sign-in a failure window after the one before, so that the throttle never answers
        // for an account the inputs happened to guess at: the status then follows the body alone.
        [this] { return std::chrono::steady_clock::time_point(kFailureWindow * ++clockTicks_); });
    if (!demo_->login("zadu", kZaduPassword)) std::abort();
    sso_ = std::make_shared<SSOTokenVerifier>(std::string(kSsoHeader), std::string(kSsoToken),
                                              std::string(kSsoCookie));
    assets_.emplace(std::span<const EmbeddedFile>(kAssets));
    resetStore();
  }

  const http::RequestHandler& root() const { return *root_; }
  MemoryStore& store() const { return *store_; }
  const std::string& demoToken() const { return tokens_[0]; }

  // A fresh store from the seed, with a fresh application over it: after an accepted edit, so
  // that one input does not change what the next one meets.
  void resetStore() {
    root_.reset();
    fs_.files.clear();
    auto store = openMemoryStore(seed_, std::string(kContentFile), fs_);
    if (!store) std::abort();
    store_ = *store;
    auto answers = std::make_shared<const ContentCache>(*store_);
    root_ = std::make_unique<App>(AppParts{.store = store_,
                                           .answers = std::move(answers),
                                           .assets = assets_,
                                           .sso = sso_,
                                           .demo = demo_},
                                  std::string(kOrigin));
  }

  // Every article, in store order.
  std::vector<Content> articles() const {
    std::vector<Content> all;
    for (std::int64_t offset = 0;; offset += 100) {
      const auto page = vemra::testing::listed(*store_, 100, offset, "", "", {});
      if (!page || page->empty()) return all;
      all.insert(all.end(), page->begin(), page->end());
    }
  }

  // The users that credentials found anywhere in `bytes` can identify: the owners of the
  // sessions whose tokens appear, and the single-sign-on identity when its token does. Only
  // these may change an article, and only their own.
  std::vector<std::string> editorsIn(std::string_view bytes) const {
    std::vector<std::string> editors;
    if (bytes.find(kSsoToken) != std::string_view::npos) editors.emplace_back("sso-owner");
    for (const std::string& token : tokens_) {
      if (bytes.find(token) == std::string_view::npos) continue;
      if (auto user = demo_->authenticated(token); user && !user->empty()) {
        editors.push_back(std::move(*user));
      }
    }
    return editors;
  }

 private:
  static constexpr EmbeddedFile kAssets[] = {
      {"index.html", "<!doctype html><title>Zadu</title><div id=\"root\"></div>"},
      {"assets/index-a1.js", "console.log(\"zadu\");\n"},
      {"assets/index-a1.css", "body { margin: 0 }\n"},
  };

  std::vector<Content> seed_;
  std::array<std::string, kTokenCycle> tokens_;
  std::size_t issued_ = 0;
  testing::MemoryFileSystem fs_;
  std::shared_ptr<DemoAuth> demo_;
  std::int64_t clockTicks_ = 0;
  std::shared_ptr<const ITokenVerifier> sso_;
  std::optional<AssetTree> assets_;
  std::shared_ptr<MemoryStore> store_;
  std::unique_ptr<http::RequestHandler> root_;
};

}  // namespace vemra::fuzzing
