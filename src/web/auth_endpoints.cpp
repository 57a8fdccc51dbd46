#include "web/auth_endpoints.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "web/error_replies.hpp"
#include "web/json_reply.hpp"
#include "web/request_metrics.hpp"

namespace vemra::web {

namespace {

// The body of a demo sign-in: {"username", "password"}.
struct SignInRequest {
  std::string username;
  std::string password;
};

bool readSignIn(const json::Value& v, SignInRequest& request) {
  if (v.kind == json::Kind::Null) return true;
  if (v.kind != json::Kind::Object) return false;
  static constexpr std::array<std::string_view, 2> kKeys{"username", "password"};
  return json::forEachField(v, kKeys, [&](std::size_t key, const json::Value& value) {
    return json::readString(value, key == 0 ? request.username : request.password);
  });
}

// A demo account as it leaves the server, in record order and never with its password.
void writeDemoUser(json::Writer& j, const auth::DemoUser& user) {
  j.beginObject();
  j.key("username");
  j.string(user.username);
  j.key("name");
  j.string(user.name);
  j.endObject();
}

}  // namespace

void session(Exchange& x, std::string_view loginUrl) {
  http::Response& w = x.response;
  const auth::Identity& who = x.identity();
  if (who.unavailable) return refuseUnidentified(w, who);
  jsonWrite(w, 200, [&](json::Writer& j) {
    j.beginObject();
    j.key("authenticated");
    j.boolean(who.ok);
    j.key("canEdit");
    j.boolean(who.ok);
    j.key("username");
    j.string(who.username);
    // Both left out when they say nothing, so that an anonymous answer stays as it was.
    if (who.ok) {
      j.key("role");
      j.string(who.editor ? "editor" : "author");
    }
    if (!loginUrl.empty()) {
      j.key("loginUrl");
      j.string(loginUrl);
    }
    j.endObject();
  });
}

void protectedProbe(Exchange& x) {
  http::Response& w = x.response;
  if (const auth::Identity& who = x.identity(); !who.ok) return refuseUnidentified(w, who);
  jsonWrite(w, 200, [](json::Writer& j) {
    j.beginObject();
    j.key("status");
    j.string("authenticated");
    j.endObject();
  });
}

void demoUsers(Exchange& x, const auth::DemoAuth* demo) {
  http::Response& w = x.response;
  if (!demo || x.method() != "GET") return notFound(w);
  const std::vector<auth::DemoUser> accounts = demo->accounts();
  jsonWrite(w, 200, [&](json::Writer& j) {
    j.beginObject();
    j.key("items");
    j.beginArray();
    for (const auth::DemoUser& user : accounts) writeDemoUser(j, user);
    j.endArray();
    j.endObject();
  });
}

void demoSignIn(Exchange& x, auth::DemoAuth* demo, RequestMetrics* metrics) {
  http::Response& w = x.response;
  if (!demo || x.method() != "POST") return notFound(w);
  SignInRequest request;
  if (!decode(x.request, [&](const json::Value& v) { return readSignIn(v, request); })) {
    return jsonError(w, 400, "invalid JSON");
  }
  // Every failure, a failed random source included, answers alike so that nothing tells a wrong
  // name from a wrong password; only an account that failed too often is told to wait, and a
  // correct sign-in whose session could not be shared to try again.
  const auto login = demo->login(request.username, request.password);
  if (metrics != nullptr) metrics->signIn(login.has_value());
  if (!login && login.error().retryAfter.count() > 0) {
    jsonError(w, 429, "too many attempts");
    w.set(boost::beast::http::field::retry_after, std::to_string(login.error().retryAfter.count()));
    return;
  }
  if (!login && login.error().unavailable) return jsonError(w, 503, "store unavailable");
  if (!login) return jsonError(w, 401, "invalid demo credentials");
  jsonWrite(w, 200, [&](json::Writer& j) {
    j.beginObject();
    j.key("token");
    j.string(login->token);
    j.key("user");
    writeDemoUser(j, login->user);
    j.endObject();
  });
}

void demoSignOut(Exchange& x, auth::DemoAuth* demo) {
  http::Response& w = x.response;
  if (!demo || x.method() != "POST") return notFound(w);
  const auto ended = demo->logout(auth::demoToken(x.request));
  if (!ended) return jsonError(w, 503, "store unavailable");
  // Nothing tells an ended session from a token that never opened one.
  if (!*ended) return jsonError(w, 401, "authentication required");
  w.result(boost::beast::http::status::no_content);
  w.body().clear();
}

}  // namespace vemra::web
