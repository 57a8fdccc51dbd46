#pragma once
// The single-sign-on verifier: a fronting proxy places a credential in a configured request
// header or cookie, and it must equal the shared token. Never changes after construction; safe
// to use from any number of threads without a lock.

#include <string>
#include <string_view>

#include "http/http_types.hpp"

namespace vemra::auth {

// Where a request presented the credential that identified it. A browser sends a cookie on its
// own, even on another site's behalf; a header only when a script or client sets it.
enum class CredentialSource { None, Header, Cookie };

class ITokenVerifier {
 public:
  virtual ~ITokenVerifier() = default;
  // Where the request presents the configured token: the header, which is read first, the
  // cookie, or nowhere (None, also for a wrong token).
  virtual CredentialSource authenticate(const http::Request& request) const = 0;
  // The configured header name, unchanged (possibly empty).
  virtual std::string headerName() const = 0;
};

class SSOTokenVerifier final : public ITokenVerifier {
 public:
  SSOTokenVerifier(std::string header, std::string token, std::string cookie);

  CredentialSource authenticate(const http::Request& request) const override;
  std::string headerName() const override { return header; }

  std::string header;
  std::string token;
  std::string cookie;

 private:
  // The credential the request presents and where: the header first, then the first cookie of
  // the name.
  struct Presented {
    std::string credential;
    CredentialSource source = CredentialSource::None;
  };
  Presented presented(const http::Request& request) const;
  // Constant-time comparison with Token.
  bool accepted(std::string_view presented) const;
};

// Surrounding white space and one leading "bearer " (any letter case) removed.
std::string_view trimBearer(std::string_view value);

}  // namespace vemra::auth
