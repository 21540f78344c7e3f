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
