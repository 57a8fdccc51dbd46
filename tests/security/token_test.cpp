/*
 * Checks how a shared token is trimmed, looked for in a request and compared with the configured
 * one. One table runs raw strings through trimBearer. A second builds a request per row with
 * requestWith, makes a verifier from that row's configuration and compares its verdict. Rows carry
 * their own input, so nothing passes from one to the next. The last test reads the configuration
 * back from the verifier.
 */
#include "security/token.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vemra {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Adds the fields with insert, which keeps a repeated name as a further field where set would
// replace the earlier one. The rows with two values of one header or two Cookie fields depend on
// this and on the order given.
http::Request requestWith(const Fields& fields) {
  http::Request r;
  r.message.method(http::beast::verb::get);
  r.message.target("/api/auth/session");
  r.path = "/api/auth/session";
  for (const auto& [name, value] : fields) r.message.insert(name, value);
  return r;
}

// The expected values fix the order of the steps. "  Bearer    tok  " loses its outer blanks, then
// the word with one space, then the blanks left before "tok". "Bearer " is down to six bytes after
// the first step, so no space follows the word and it stays as the result.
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
  for (const auto& [input, want] : cases) EXPECT_EQ(trimBearer(input), want) << "'" << input << "'";
}

// Rows fill this by position, and header, token and cookie are neighbouring strings, so swapping
// two of them still compiles.
struct VerifierCase {
  const char* label;
  std::string header;  // configured header name
  std::string token;   // configured shared token
  std::string cookie;  // configured cookie name
  Fields fields;       // request header fields, in order
  bool want;
};

// The header decides as soon as trimming leaves something of it: " \t " leaves nothing and the
// cookie is read, while " Bearer " leaves "Bearer", which fails the comparison and keeps a valid
// cookie from being tried. Among cookies the first well-formed one of the configured name decides;
// a malformed value is passed over, so the next one counts.
TEST(SSOTokenVerifier, AuthenticatesTheConfiguredTokenFromHeaderThenCookie) {
  // The token mixes upper and lower case so that the row presenting "S3CRET-TOKEN" differs from it
  // in case alone.
  const std::string H = "X-SSO-Token", T = "s3cret-Token", C = "sso";
  // clang-format off
  const std::vector<VerifierCase> cases = {
      {"nothing presented", H, T, C, {}, false},
      {"bare token in the header", H, T, C, {{"X-SSO-Token", T}}, true},
      {"header name in another case", H, T, C, {{"x-sso-token", T}}, true},
      {"Bearer prefix", H, T, C, {{H, "Bearer " + T}}, true},
      {"bearer prefix", H, T, C, {{H, "bearer " + T}}, true},
      {"BEARER prefix", H, T, C, {{H, "BEARER " + T}}, true},
      {"token wrapped in blanks", H, T, C, {{H, "  " + T + "\t"}}, true},
      {"token in another case", H, T, C, {{H, "S3CRET-TOKEN"}}, false},
      {"prefix of the token", H, T, C, {{H, T.substr(0, T.size() - 1)}}, false},
      {"token with one more character", H, T, C, {{H, T + "x"}}, false},
      {"bearer word twice", H, T, C, {{H, "Bearer Bearer " + T}}, false},
      {"first header value counts", H, T, C, {{H, "wrong"}, {H, T}}, false},
      {"first header value counts (valid)", H, T, C, {{H, T}, {H, "wrong"}}, true},
      {"empty header falls back to the cookie", H, T, C, {{H, ""}, {"Cookie", "sso=" + T}}, true},
      {"blank header falls back to the cookie", H, T, C, {{H, " \t "}, {"Cookie", "sso=" + T}},
       true},
      {"header with only the bearer word hides the cookie", H, T, C,
       {{H, " Bearer "}, {"Cookie", "sso=" + T}}, false},
      {"wrong header credential hides the cookie", H, T, C,
       {{H, "wrong"}, {"Cookie", "sso=" + T}}, false},
      {"cookie", H, T, C, {{"Cookie", "sso=" + T}}, true},
      {"cookie among others", H, T, C, {{"Cookie", "theme=dark; sso=" + T + "; lang=en"}}, true},
      {"quoted cookie", H, T, C, {{"Cookie", "sso=\"" + T + "\""}}, true},
      {"cookie with bearer word", H, T, C, {{"Cookie", "sso=Bearer " + T}}, true},
      {"first of two cookies counts", H, T, C, {{"Cookie", "sso=wrong; sso=" + T}}, false},
      {"first of two cookies counts (valid)", H, T, C, {{"Cookie", "sso=" + T + "; sso=wrong"}},
       true},
      {"first cookie across Cookie fields", H, T, C,
       {{"Cookie", "sso=wrong"}, {"Cookie", "sso=" + T}}, false},
      {"empty first cookie counts", H, T, C, {{"Cookie", "sso=; sso=" + T}}, false},
      {"malformed cookie is no cookie", H, T, C, {{"Cookie", "sso=a\\b; sso=" + T}}, true},
      {"cookie name is exact", H, T, C, {{"Cookie", "SSO=" + T}}, false},
      {"other cookie name", H, T, C, {{"Cookie", "sso2=" + T}}, false},
      {"no cookie configured", H, T, "", {{"Cookie", "sso=" + T}}, false},
      {"no header configured reads the cookie", "", T, C, {{H, "wrong"}, {"Cookie", "sso=" + T}},
       true},
      {"no header configured ignores the header", "", T, C, {{H, T}}, false},
      {"neither header nor cookie configured", "", T, "", {{H, T}, {"Cookie", "sso=" + T}}, false},
      {"no token configured", H, "", C, {{H, T}, {"Cookie", "sso=" + T}}, false},
      {"no token configured, empty credential", H, "", C, {{H, ""}, {"Cookie", "sso="}}, false},
      {"Authorization as the header", "Authorization", T, "",
       {{"authorization", "Bearer " + T}}, true},
  };
  // clang-format on
  for (const VerifierCase& c : cases) {
    const SSOTokenVerifier verifier = NewSSOTokenVerifier(c.header, c.token, c.cookie);
    EXPECT_EQ(verifier.Authenticated(requestWith(c.fields)), c.want) << c.label;
  }
}

// The blanks around the values must come back as given: trimming applies to what a request
// presents, not to what is stored.
TEST(SSOTokenVerifier, KeepsItsConfigurationUnchanged) {
  const SSOTokenVerifier verifier = NewSSOTokenVerifier(" X-SSO-Token ", " tok ", " sso ");
  EXPECT_EQ(verifier.HeaderName(), " X-SSO-Token ");
  EXPECT_EQ(verifier.Token, " tok ");
  EXPECT_EQ(verifier.Cookie, " sso ");
  EXPECT_EQ(NewSSOTokenVerifier("", "", "").HeaderName(), "");
}

}  // namespace
}  // namespace vemra
