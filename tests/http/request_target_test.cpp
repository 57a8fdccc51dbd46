#include "http/request_target.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/layers.hpp"

namespace vemra::http {
namespace {

struct Parsed {
  const char* target;
  const char* path;
  const char* query;
};

TEST(RequestTarget, SplitsAndDecodes) {
  const Parsed cases[] = {
      {"/", "/", ""},
      {"/api/content?limit=5&offset=10", "/api/content", "limit=5&offset=10"},
      // The query is kept exactly as sent: escapes, "+" and a second "?" included.
      {"/search?q=a%20b+c?d", "/search", "q=a%20b+c?d"},
      {"/a?", "/a", ""},
      {"/caf%C3%A9/%2e%2E/x%2Fy", "/caf\xC3\xA9/../x/y", ""},
      // "+" is a plain character in a path; doubled slashes are the router's business.
      {"/a+b//c", "/a+b//c", ""},
      {"*", "*", ""},
      // Absolute form: the authority is dropped.
      {"http://example.test/a%41?x=1", "/aA", "x=1"},
      {"HTTP://example.test", "/", ""},
      {"https://example.test?x", "/", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string path = "left over";
    std::string query = "left over";
    ASSERT_TRUE(parseRequestTarget(c.target, path, query));
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(query, c.query);
  }
}

TEST(RequestTarget, DecodesEveryByte) {
  std::string path;
  std::string query;
  ASSERT_TRUE(parseRequestTarget("/%00%ff%7F", path, query));
  EXPECT_EQ(path, std::string("/\0\xff\x7f", 4));
}

TEST(RequestTarget, RefusesMalformedTargets) {
  const char* cases[] = {
      "/a%",      // escape cut short
      "/a%4",     // one digit
      "/a%zz/b",  // not hexadecimal
      "/a%%41",   // "%" itself escaped badly
      "http://h/%g0",
      "",                  // empty
      "**",                // asterisk form is exactly "*"
      "a/b",               // relative
      "example.test:443",  // authority form
      "1http://h/",        // a scheme starts with a letter
      "?x=1",
  };
  for (const char* target : cases) {
    SCOPED_TRACE(target);
    std::string path;
    std::string query;
    EXPECT_FALSE(parseRequestTarget(target, path, query));
  }
}

TEST(RequestTarget, EscapeErrorNamesTheEscape) {
  std::string path;
  std::string query;
  const auto parsed = parseRequestTarget("/x%zzy", path, query);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().message, "invalid URL escape \"%zz\"");
}

TEST(RequestTarget, MalformedQueryEscapeIsNotAPathError) {
  // The query is raw text here; its own reader decides about its escapes.
  std::string path;
  std::string query;
  ASSERT_TRUE(parseRequestTarget("/a?x=%zz", path, query));
  EXPECT_EQ(query, "x=%zz");
}

}  // namespace
}  // namespace vemra::http
