/*
 * Checks how SSOTokenVerifier finds a credential in a request and which source it reports, and how
 * trimBearer strips one. requestWith turns a list of fields into a request, and the table test
 * builds a verifier for each row and compares the source it returns. Together the rows fix the
 * precedence: the configured header is read first, and the cookie counts only when that header is
 * absent or blank.
 */
#include "auth/sso_verifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/layers.hpp"

namespace vemra {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

http::Request requestWith(const Fields& fields) {
  http::Request r;
  r.message.method(http::beast::verb::get);
  r.message.target("/api/auth/session");
  r.path = "/api/auth/session";
  // insert keeps earlier fields of the same name, where set would replace them; the rows with
  // repeated headers or Cookie fields depend on both values arriving in order.
  for (const auto& [name, value] : fields) r.message.insert(name, value);
  return r;
}

// The results fit trimming first, then dropping one bearer word with its space, then trimming
// again. "  Bearer    tok  " becomes "Bearer    tok", then "   tok", then "tok". "Bearer " stays
// "Bearer", because the first trim takes the space that would have made it a prefix.
TEST(TrimBearer, RemovesBlanksAndOneBearerWordInAnyCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"tok", "tok"},
      {" \t tok \r\n", "tok"},
      {"\xC2\xA0tok\xE3\x80\x80", "tok"},  // no-break space, ideographic space
      {"Bearer tok", "tok"},
      {"bearer tok", "tok"},
      {"BEARER tok", "tok"},
      {"bEaReR tok", "tok"},
      {"  Bearer    tok  ", "tok"},
      {"Bearer \xE2\x80\x83tok", "tok"},  // em space after the word is trimmed too
      {"Bearer Bearer tok", "Bearer tok"},
      {"Bearer", "Bearer"},
      {" Bearer  ", "Bearer"},
      {"Bearer ", "Bearer"},
      {"Bearertok", "Bearertok"},
      {"Bearer\ttok", "Bearer\ttok"},  // the seventh byte must be a space
      {"Bearer-tok", "Bearer-tok"},
      {"", ""},
      {"   ", ""},
  };
  // The quotes in the message make leading and trailing blanks visible when a case fails.
  for (const auto& [input, want] : cases) EXPECT_EQ(trimBearer(input), want) << "'" << input << "'";
}

// One configuration, one request and the source expected to authenticate it. An empty header,
// token or cookie name means that it is not configured, and None means that the request is not
// authenticated.
struct VerifierCase {
  const char* label;
  std::string header;  // configured header name
  std::string token;   // configured shared token
  std::string cookie;  // configured cookie name
  Fields fields;       // request header fields, in order
  CredentialSource want;
};

// A header credential decides alone: a wrong one, or just the word Bearer, gives None even beside
// a good cookie. Of repeated values the first counts, so "sso=; sso=" plus the token gives None,
// but a malformed cookie is passed over and the next one is read. With no token configured nothing
// matches, not even an empty credential.
TEST(SSOTokenVerifier, AuthenticatesTheConfiguredTokenFromHeaderThenCookieAndTellsWhich) {
  // The mixed case matters: S3CRET-TOKEN differs from the token only in case and must be refused,
  // while header names match in any case.
  const std::string H = "X-SSO-Token", T = "s3cret-Token", C = "sso";
  using enum CredentialSource;
  // clang-format off
  const std::vector<VerifierCase> cases = {
      {"nothing presented", H, T, C, {}, None},
      {"bare token in the header", H, T, C, {{"X-SSO-Token", T}}, Header},
      {"header name in another case", H, T, C, {{"x-sso-token", T}}, Header},
      {"Bearer prefix", H, T, C, {{H, "Bearer " + T}}, Header},
      {"bearer prefix", H, T, C, {{H, "bearer " + T}}, Header},
      {"BEARER prefix", H, T, C, {{H, "BEARER " + T}}, Header},
      {"token wrapped in blanks", H, T, C, {{H, "  " + T + "\t"}}, Header},
      {"token in another case", H, T, C, {{H, "S3CRET-TOKEN"}}, None},
      {"prefix of the token", H, T, C, {{H, T.substr(0, T.size() - 1)}}, None},
      {"token with one more character", H, T, C, {{H, T + "x"}}, None},
      {"bearer word twice", H, T, C, {{H, "Bearer Bearer " + T}}, None},
      {"first header value counts", H, T, C, {{H, "wrong"}, {H, T}}, None},
      {"first header value counts (valid)", H, T, C, {{H, T}, {H, "wrong"}}, Header},
      {"header wins over the cookie", H, T, C, {{"Cookie", "sso=" + T}, {H, T}}, Header},
      {"empty header falls back to the cookie", H, T, C, {{H, ""}, {"Cookie", "sso=" + T}}, Cookie},
      {"blank header falls back to the cookie", H, T, C, {{H, " \t "}, {"Cookie", "sso=" + T}},
       Cookie},
      {"header with only the bearer word hides the cookie", H, T, C,
       {{H, " Bearer "}, {"Cookie", "sso=" + T}}, None},
      {"wrong header credential hides the cookie", H, T, C,
       {{H, "wrong"}, {"Cookie", "sso=" + T}}, None},
      {"cookie", H, T, C, {{"Cookie", "sso=" + T}}, Cookie},
      {"cookie among others", H, T, C, {{"Cookie", "theme=dark; sso=" + T + "; lang=en"}}, Cookie},
      {"quoted cookie", H, T, C, {{"Cookie", "sso=\"" + T + "\""}}, Cookie},
      {"cookie with bearer word", H, T, C, {{"Cookie", "sso=Bearer " + T}}, Cookie},
      {"first of two cookies counts", H, T, C, {{"Cookie", "sso=wrong; sso=" + T}}, None},
      {"first of two cookies counts (valid)", H, T, C, {{"Cookie", "sso=" + T + "; sso=wrong"}},
       Cookie},
      {"first cookie across Cookie fields", H, T, C,
       {{"Cookie", "sso=wrong"}, {"Cookie", "sso=" + T}}, None},
      {"empty first cookie counts", H, T, C, {{"Cookie", "sso=; sso=" + T}}, None},
      {"malformed cookie is no cookie", H, T, C, {{"Cookie", "sso=a\\b; sso=" + T}}, Cookie},
      {"cookie name is exact", H, T, C, {{"Cookie", "SSO=" + T}}, None},
      {"other cookie name", H, T, C, {{"Cookie", "sso2=" + T}}, None},
      {"no cookie configured", H, T, "", {{"Cookie", "sso=" + T}}, None},
      {"no header configured reads the cookie", "", T, C, {{H, "wrong"}, {"Cookie", "sso=" + T}},
       Cookie},
      {"no header configured ignores the header", "", T, C, {{H, T}}, None},
      {"neither header nor cookie configured", "", T, "", {{H, T}, {"Cookie", "sso=" + T}}, None},
      {"no token configured", H, "", C, {{H, T}, {"Cookie", "sso=" + T}}, None},
      {"no token configured, empty credential", H, "", C, {{H, ""}, {"Cookie", "sso="}}, None},
      {"Authorization as the header", "Authorization", T, "",
       {{"authorization", "Bearer " + T}}, Header},
  };
  // clang-format on
  for (const VerifierCase& c : cases) {
    const SSOTokenVerifier verifier = SSOTokenVerifier(c.header, c.token, c.cookie);
    EXPECT_EQ(verifier.authenticate(requestWith(c.fields)), c.want) << c.label;
  }
}

// Blanks around configured values are kept as given; trimming is for what a request presents.
TEST(SSOTokenVerifier, KeepsItsConfigurationUnchanged) {
  const SSOTokenVerifier verifier = SSOTokenVerifier(" X-SSO-Token ", " tok ", " sso ");
  EXPECT_EQ(verifier.headerName(), " X-SSO-Token ");
  EXPECT_EQ(verifier.token, " tok ");
  EXPECT_EQ(verifier.cookie, " sso ");
  EXPECT_EQ(SSOTokenVerifier("", "", "").headerName(), "");
}

}  // namespace
}  // namespace vemra
