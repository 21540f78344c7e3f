#include "platform/ui/web/WebCookieJar.h"

#include <gtest/gtest.h>

#include "tests/support/ManualClock.h"

namespace platform {
namespace {

WebUrl url(const std::string& text) {
  return *WebUrl::parse(text);
}

TEST(WebCookieJarTest, CookiesStayWithTheirOriginIncludingThePort) {
  WebCookieJar jar;
  ASSERT_TRUE(jar.setCookie(url("http://127.0.0.1:8082/a/page.htm"), "sid=1; Path=/"));
  ASSERT_TRUE(jar.setCookie(url("http://127.0.0.1:8082/a/page.htm"), "local=2"));  // path /a by default
  const WebCookieJar::Context host{};
  EXPECT_EQ(jar.cookieHeader(url("http://127.0.0.1:8082/a/x"), host), "sid=1; local=2");
  EXPECT_EQ(jar.cookieHeader(url("http://127.0.0.1:8082/b"), host), "sid=1");
  EXPECT_EQ(jar.cookieHeader(url("http://127.0.0.1:8084/a/x"), host), "");
  EXPECT_EQ(jar.cookieHeader(url("https://127.0.0.1:8082/a/x"), host), "");
  EXPECT_EQ(jar.cookieHeader(url("http://localhost:8082/a/x"), host), "");
  // The same name and path replaces; another path is another cookie.
  ASSERT_TRUE(jar.setCookie(url("http://127.0.0.1:8082/"), "sid=3"));
  EXPECT_EQ(jar.cookieHeader(url("http://127.0.0.1:8082/a/x"), host), "local=2; sid=3");
}

TEST(WebCookieJarTest, SameSiteDecidesWhatACrossSiteRequestCarries) {
  WebCookieJar jar;
  const WebUrl target = url("https://127.0.0.1:8443/p");
  ASSERT_TRUE(jar.setCookie(target, "strict=1; SameSite=Strict"));
  ASSERT_TRUE(jar.setCookie(target, "lax=1; SameSite=Lax"));
  ASSERT_TRUE(jar.setCookie(target, "plain=1"));
  ASSERT_TRUE(jar.setCookie(target, "none=1; SameSite=None; Secure"));
  EXPECT_FALSE(jar.setCookie(target, "insecure=1; SameSite=None"));  // None needs Secure

  const WebOrigin sameSite = url("https://127.0.0.1:9000/").origin();  // another port: same site
  const WebOrigin crossSite = url("https://localhost/").origin();
  struct Case { const char* why; WebCookieJar::Context context; const char* want; };
  const Case kCases[] = {
      {"the host application", {std::nullopt, false}, "strict=1; lax=1; plain=1; none=1"},
      {"a page of the same site", {sameSite, false}, "strict=1; lax=1; plain=1; none=1"},
      {"a cross-site request", {crossSite, false}, "none=1"},
      {"a cross-site top-level GET", {crossSite, true}, "lax=1; plain=1; none=1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(jar.cookieHeader(target, c.context), c.want);
  }
}

TEST(WebCookieJarTest, SecureHttpOnlyAndExpiry) {
  testsupport::ManualClock clock;
  WebCookieJar jar;
  const WebUrl plain = url("http://127.0.0.1:8080/");
  EXPECT_FALSE(jar.setCookie(plain, "s=1; Secure"));  // not over http
  ASSERT_TRUE(jar.setCookie(plain, "hidden=1; HttpOnly"));
  ASSERT_TRUE(jar.setCookie(plain, "shown=1; Max-Age=10"));
  EXPECT_EQ(jar.scriptCookies(plain), "shown=1");
  EXPECT_FALSE(jar.setCookie(plain, "hidden=2", true));  // a script cannot replace it
  EXPECT_FALSE(jar.setCookie(plain, "mine=1; HttpOnly", true));
  EXPECT_EQ(jar.cookieHeader(plain, {}), "hidden=1; shown=1");
  clock.advance(10);
  EXPECT_EQ(jar.cookieHeader(plain, {}), "hidden=1");
  ASSERT_TRUE(jar.setCookie(plain, "hidden=; Expires=Thu, 01 Jan 1970 00:00:00 GMT"));
  EXPECT_EQ(jar.cookieHeader(plain, {}), "");
  EXPECT_FALSE(jar.setCookie(plain, std::string(WebCookieJar::kMaxCookieBytes + 1, 'x')));
  EXPECT_FALSE(jar.setCookie(url("about:blank"), "a=1"));
}

TEST(WebCookieJarTest, CapsAsBrowsersCapThemTheOldestGoingFirst) {
  const WebCookieJar::Context host{};
  const std::string name(100, 'n');
  const std::string at4096 = name + "=" + std::string(WebCookieJar::kMaxCookieBytes - name.size(), 'v');
  const std::string past4096 = name + "=" + std::string(WebCookieJar::kMaxCookieBytes - name.size() + 1, 'v');
  struct Case {
    const char* why;
    int origins;
    int perOrigin;
    size_t wantInAll;
    size_t wantInLast;  // cookies the origin set last keeps
  };
  const Case kCases[] = {
      {"a storm on one origin", 1, 20'000, WebCookieJar::kMaxCookiesPerOrigin, WebCookieJar::kMaxCookiesPerOrigin},
      {"a storm on many origins", 400, 50, WebCookieJar::kMaxCookies, 50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WebCookieJar jar;
    auto origin = [](int i) { return "http://127.0.0.1:" + std::to_string(10000 + i) + "/"; };
    for (int o = 0; o < c.origins; ++o) {
      for (int i = 0; i < c.perOrigin; ++i) {
        ASSERT_TRUE(jar.setCookie(url(origin(o)), "c" + std::to_string(i) + "=" + std::to_string(o)));
      }
    }
    EXPECT_EQ(jar.size(), c.wantInAll);
    const std::vector<WebCookieJar::Cookie> last = jar.cookies(url(origin(c.origins - 1)).origin());
    ASSERT_EQ(last.size(), c.wantInLast);
    // The newest stay, in the order they were set.
    EXPECT_EQ(last.back().name, "c" + std::to_string(c.perOrigin - 1));
    EXPECT_EQ(last.front().name, "c" + std::to_string(c.perOrigin - static_cast<int>(c.wantInLast)));
    EXPECT_TRUE(jar.cookies(url(origin(0)).origin()).size() < static_cast<size_t>(c.perOrigin) || c.origins == 1);
  }

  WebCookieJar jar;
  const WebUrl page = url("http://127.0.0.1:8080/dir/page.htm");
  // Name and value together count; a longer pair is refused, a longer attribute ignored.
  EXPECT_TRUE(jar.setCookie(page, at4096 + "; Path=/"));
  EXPECT_FALSE(jar.setCookie(page, past4096 + "; Path=/"));
  EXPECT_EQ(jar.cookieHeader(url("http://127.0.0.1:8080/"), host), at4096);
  ASSERT_TRUE(jar.setCookie(page, "long=1; Path=/" + std::string(WebCookieJar::kMaxAttributeBytes, 'p')));
  EXPECT_EQ(jar.cookies(page.origin()).back().path, "/dir");
  // A replaced cookie is the newest again; an expired one is gone from the count too.
  testsupport::ManualClock clock;
  ASSERT_TRUE(jar.setCookie(page, "brief=1; Max-Age=5"));
  EXPECT_EQ(jar.size(), 3u);
  clock.advance(5);
  EXPECT_EQ(jar.size(), 2u);
  ASSERT_TRUE(jar.setCookie(page, at4096 + "; Path=/"));
  EXPECT_EQ(jar.cookies(page.origin()).back().name, name);
}

TEST(WebUrlTest, ResolvesAndKnowsItsOrigin) {
  const WebUrl base = url("http://127.0.0.1:8082/dir/page.htm?x=1#top");
  struct Case { const char* reference; const char* want; };
  const Case kCases[] = {
      {"b.htm", "http://127.0.0.1:8082/dir/b.htm"},
      {"/reqxml", "http://127.0.0.1:8082/reqxml"},
      {"#part", "http://127.0.0.1:8082/dir/page.htm?x=1#part"},
      {"?y=2", "http://127.0.0.1:8082/dir/page.htm?y=2"},
      {"../up.htm", "http://127.0.0.1:8082/up.htm"},
      {"http://other:9/x", "http://other:9/x"},
      {"tel:95555", "tel:95555"},
      {"http://action:1964/", "http://action:1964/"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reference);
    const auto resolved = base.resolve(c.reference);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->text(), c.want);
  }
  EXPECT_EQ(base.origin().serialize(), "http://127.0.0.1:8082");
  EXPECT_EQ(url("https://Example.COM/").origin().serialize(), "https://example.com");
  EXPECT_TRUE(url("tel:1").origin().opaque);
  EXPECT_FALSE(url("about:blank").origin().sameOrigin(url("about:blank").origin()));
  EXPECT_TRUE(base.origin().sameSite(url("http://127.0.0.1:8084/").origin()));
  EXPECT_FALSE(base.origin().sameOrigin(url("http://127.0.0.1:8084/").origin()));
  EXPECT_FALSE(WebUrl::parse("no scheme").has_value());
}

}  // namespace
}  // namespace platform
