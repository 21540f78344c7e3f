#include "platform/ui/web/WebCookieJar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ProcessPeak.h"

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
  // Origin i of a storm: another host for each, or another port of one host.
  auto onHosts = [](int i) { return "http://127.0." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1) + ":8080/"; };
  auto onPorts = [](int i) { return "http://127.0.0.1:" + std::to_string(10000 + i) + "/"; };
  struct Case {
    const char* why;
    std::function<std::string(int)> origin;
    int origins;
    int perOrigin;
    size_t wantInAll;
    size_t wantInLast;  // cookies the origin set last keeps
  };
  const Case kCases[] = {
      {"a storm on one origin", onPorts, 1, 20'000, WebCookieJar::kMaxCookiesPerSite, WebCookieJar::kMaxCookiesPerSite},
      {"a storm on one origin of each of many hosts", onHosts, 60, 50, WebCookieJar::kMaxCookies, 50},
      // The ports of a host are one site; within it, the origin holding the most gives way.
      {"a storm on many ports of one host", onPorts, 4, 50, WebCookieJar::kMaxCookiesPerSite, 45},
      // Past the jar's count the host holding the most gives way, so each keeps its share.
      {"a storm on many hosts", onHosts, 400, 50, WebCookieJar::kMaxCookies, WebCookieJar::kMaxCookies / 400},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WebCookieJar jar;
    for (int o = 0; o < c.origins; ++o) {
      for (int i = 0; i < c.perOrigin; ++i) {
        jar.setCookie(url(c.origin(o)), "c" + std::to_string(i) + "=" + std::to_string(o));
      }
    }
    EXPECT_EQ(jar.size(), c.wantInAll);
    const std::vector<WebCookieJar::Cookie> last = jar.cookies(url(c.origin(c.origins - 1)).origin());
    ASSERT_EQ(last.size(), c.wantInLast);
    // The newest stay, in the order they were set.
    EXPECT_EQ(last.back().name, "c" + std::to_string(c.perOrigin - 1));
    EXPECT_EQ(last.front().name, "c" + std::to_string(c.perOrigin - static_cast<int>(c.wantInLast)));
    // No origin keeps more than one over another's count.
    size_t most = 0;
    size_t fewest = SIZE_MAX;
    for (int o = 0; o < c.origins; ++o) {
      const size_t kept = jar.cookies(url(c.origin(o)).origin()).size();
      most = std::max(most, kept);
      fewest = std::min(fewest, kept);
    }
    EXPECT_LE(most, fewest + 1);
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

size_t statusBytes(const char* field) { return testsupport::processStatusBytes(field); }
void resetPeak() { testsupport::resetPeakResident(); }

TEST(WebCookieJarTest, ALineIsReadOnlyAsFarAsACookieCanReach) {
  const size_t huge = 30'000'000;
  const std::string separators(huge, ';');
  const std::string longAttribute = "; X=" + std::string(WebCookieJar::kMaxAttributeBytes + 1, 'a');
  struct Case {
    const char* why;
    std::string line;
    bool set;
    std::string path;  // of the cookie set
    bool secure;
  };
  const Case kCases[] = {
      {"a pair and thirty million separators", "c=d" + separators, true, "/dir", false},
      {"attributes before the separators", "c=d; Path=/p; Secure" + separators, true, "/p", true},
      {"an attribute after them is never read", "c=d" + separators + "; Path=/p", true, "/dir", false},
      {"an attribute the cut runs through", "c=d" + std::string(WebCookieJar::kMaxCookieLineBytes - 12, ' ') + "; Path=/pp", true,
       "/dir", false},
      {"a value of thirty million bytes", "c=" + std::string(huge, 'v'), false, "", false},
      {"thirty million blanks before the pair", std::string(huge, ' ') + "c=d", false, "", false},
      {"an over-long attribute is passed over", "c=d" + longAttribute + "; Path=/p", true, "/p", false},
      {"sixteen attributes at their longest", "c=d" + [] {
         std::string attributes;
         for (size_t i = 0; i < WebCookieJar::kMaxCookieAttributes - 1; ++i) {
           attributes += "; X=" + std::string(WebCookieJar::kMaxAttributeBytes, 'a');
         }
         return attributes + "; Path=/" + std::string(WebCookieJar::kMaxAttributeBytes - 1, 'p');
       }(), true, "/" + std::string(WebCookieJar::kMaxAttributeBytes - 1, 'p'), false},
  };
  const WebUrl page = url("https://127.0.0.1:8443/dir/page.htm");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WebCookieJar jar;
    const size_t before = statusBytes("VmRSS:");
    resetPeak();
    EXPECT_EQ(jar.setCookie(page, c.line, true), c.set);
    // Nothing is made per separator: the line, already held, is all the call needs.
    EXPECT_LT(statusBytes("VmHWM:"), before + (size_t{4} << 20));
    const std::vector<WebCookieJar::Cookie> kept = jar.cookies(page.origin());
    ASSERT_EQ(kept.size(), c.set ? 1u : 0u);
    if (c.set) {
      EXPECT_EQ(kept[0].name, "c");
      EXPECT_EQ(kept[0].value, "d");
      EXPECT_EQ(kept[0].path, c.path);
      EXPECT_EQ(kept[0].secure, c.secure);
    }
  }
}

TEST(WebCookieJarTest, AFloodPushesOutItsOwnCookiesNeverAnotherSites) {
  // The app's session on its local server, and a cookie of another site the app uses.
  const WebUrl app = url("https://127.0.0.1:8443/");
  const WebUrl other = url("https://qmx.test/");
  auto onPorts = [](const std::string& scheme, int i) { return scheme + "://127.0.0.1:" + std::to_string(9000 + i) + "/"; };
  auto onHosts = [](int i) { return "http://10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".1/"; };
  struct Case {
    const char* why;
    std::function<std::string(int)> origin;
    int origins;
    int perOrigin;
    const char* attributes;
  };
  const Case kCases[] = {
      {"180 cookies on each of 17 ports of the app's host", [&](int i) { return onPorts("http", i); }, 17, 180, ""},
      {"the same over https, Secure", [&](int i) { return onPorts("https", i); }, 17, 180, "; Secure"},
      {"one cookie on each of 400 ports of the app's host", [&](int i) { return onPorts("http", i); }, 400, 1, ""},
      {"180 cookies on each of 17 hosts", onHosts, 17, 180, ""},
      {"one cookie on each of 4000 hosts", onHosts, 4000, 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WebCookieJar jar;
    ASSERT_TRUE(jar.setCookie(app, "sid=s; Secure; HttpOnly; Path=/"));
    ASSERT_TRUE(jar.setCookie(other, "pref=1"));
    for (int o = 0; o < c.origins; ++o) {
      for (int i = 0; i < c.perOrigin; ++i) {
        jar.setCookie(url(c.origin(o)), "f" + std::to_string(i) + "=" + std::to_string(o) + c.attributes);
      }
    }
    EXPECT_LE(jar.size(), WebCookieJar::kMaxCookies);
    EXPECT_EQ(jar.cookieHeader(app, {}), "sid=s");
    EXPECT_EQ(jar.cookieHeader(other, {}), "pref=1");
  }
}

// The app's cookies: its session as its server sets it, then what its pages set.
void setAppCookies(WebCookieJar& jar, const WebUrl& app, size_t count) {
  ASSERT_TRUE(jar.setCookie(app, "sid=s; Secure; HttpOnly; SameSite=Strict; Path=/", false, WebCookieJar::Owner::App));
  for (size_t i = 1; i < count; ++i) {
    ASSERT_TRUE(jar.setCookie(app, "a" + std::to_string(i) + "=" + std::to_string(i), true, WebCookieJar::Owner::App));
  }
  if (count > 1) {
    // A page of the same origin without powers setting one of the app's names again.
    ASSERT_TRUE(jar.setCookie(app, "a1=1", true, WebCookieJar::Owner::Page));
  }
}

// The live cookies of the site (host) of `url`, every port and scheme.
size_t siteCount(const WebCookieJar& jar, const std::string& host, const std::vector<WebUrl>& origins) {
  size_t n = 0;
  for (const WebUrl& origin : origins) {
    if (origin.origin().host == host) {
      n += jar.cookies(origin.origin()).size();
    }
  }
  return n;
}

TEST(WebCookieJarTest, NoFloodOfPagesCookiesPushesOutTheApps) {
  const WebUrl app = url("https://127.0.0.1:8443/");
  using Origins = std::function<std::string(int)>;
  auto onPorts = [](const char* scheme) -> Origins {
    return [scheme](int i) { return std::string(scheme) + "://127.0.0.1:" + std::to_string(9000 + i) + "/"; };
  };
  auto onHosts = [](const char* scheme) -> Origins {
    return [scheme](int i) {
      return std::string(scheme) + "://10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".1/";
    };
  };
  auto onSubdomains = [](const char* scheme) -> Origins {
    return [scheme](int i) { return std::string(scheme) + "://s" + std::to_string(i) + ".flood.test/"; };
  };
  const int kMatch = 0;  // each origin holds as many cookies as the app
  struct Flood {
    const char* why;
    Origins origin;
    int origins;  // for kMatch: how many cookies in all, spread at the app's count
    int perOrigin;
    const char* attributes;
    bool onApp = false;  // a page of the app's own origin, without powers
  };
  const int perSite = static_cast<int>(WebCookieJar::kMaxCookiesPerSite);
  const int inJar = static_cast<int>(WebCookieJar::kMaxCookies);
  const Flood kFloods[] = {
      {"400 cookies of a page of the app's own origin", [](int) { return std::string("https://127.0.0.1:8443/"); }, 1,
       400, "; Secure", true},
      {"one cookie on each of 400 ports of the app's host", onPorts("http"), 400, 1, ""},
      {"one Secure HttpOnly cookie on each of 400 ports", onPorts("https"), 400, 1, "; Secure; HttpOnly"},
      {"180 cookies on each of 3 ports", onPorts("http"), 3, perSite, ""},
      {"180 Secure cookies on each of 3 ports", onPorts("https"), 3, perSite, "; Secure"},
      {"ports holding as many as the app", onPorts("https"), perSite + 40, kMatch, "; Secure"},
      {"one cookie on each of 3,100 hosts", onHosts("http"), inJar + 100, 1, ""},
      {"one Secure cookie on each of 3,100 hosts", onHosts("https"), inJar + 100, 1, "; Secure"},
      {"180 cookies on each of 17 hosts", onHosts("http"), 17, perSite, ""},
      {"hosts holding as many as the app", onHosts("http"), inJar + 40, kMatch, ""},
      {"one cookie on each of 3,100 subdomains of one domain", onSubdomains("https"), inJar + 100, 1, "; Secure"},
      {"180 cookies on each of 17 subdomains", onSubdomains("http"), 17, perSite, ""},
      // The app's host made the largest site with one cookie per port, then hosts.
      {"179 ports, then 3,000 hosts", [&](int i) { return i < perSite - 1 ? onPorts("http")(i) : onHosts("http")(i); },
       perSite - 1 + inJar, 1, ""},
  };
  for (const Flood& flood : kFloods) {
    for (const size_t appCount : {size_t{1}, size_t{2}, size_t{20}}) {
      for (const bool floodFirst : {false, true}) {
        // The app setting its cookies into a jar a flood has filled, once per flood.
        if (floodFirst && appCount != 2) {
          continue;
        }
        SCOPED_TRACE(std::string(flood.why) + ", the app holding " + std::to_string(appCount) +
                     (floodFirst ? ", flood first" : ", app first"));
        const int perOrigin = flood.perOrigin == kMatch ? static_cast<int>(appCount) : flood.perOrigin;
        const int origins = flood.perOrigin == kMatch ? flood.origins / perOrigin + 1 : flood.origins;
        std::vector<WebUrl> floodUrls;
        floodUrls.reserve(static_cast<size_t>(origins));
        for (int o = 0; o < origins; ++o) {
          floodUrls.push_back(url(flood.origin(o)));
        }
        WebCookieJar jar;
        if (!floodFirst) {
          setAppCookies(jar, app, appCount);
        }
        for (int o = 0; o < origins; ++o) {
          for (int i = 0; i < perOrigin; ++i) {
            jar.setCookie(floodUrls[o], "f" + std::to_string(i) + "=" + std::to_string(o) + flood.attributes);
          }
        }
        if (floodFirst) {
          setAppCookies(jar, app, appCount);
        }
        // Every one of the app's cookies is there, its session as the app set it, and goes
        // with the app's requests.
        const std::vector<WebCookieJar::Cookie> kept = jar.cookies(app.origin());
        for (size_t i = 0; i < appCount; ++i) {
          const std::string name = i == 0 ? "sid" : "a" + std::to_string(i);
          const auto cookie = std::find_if(kept.begin(), kept.end(), [&](const auto& c) { return c.name == name; });
          if (cookie == kept.end()) {
            ADD_FAILURE() << name << " was pushed out";
            continue;
          }
          EXPECT_EQ(cookie->value, i == 0 ? "s" : std::to_string(i));
          EXPECT_EQ(cookie->httpOnly, i == 0);
          EXPECT_EQ(cookie->secure, i == 0);
          EXPECT_EQ(cookie->sameSite, i == 0 ? WebCookieJar::SameSite::Strict : WebCookieJar::SameSite::Lax);
          EXPECT_EQ(cookie->owner, WebCookieJar::Owner::App);  // also the one a page set again
        }
        EXPECT_NE(("; " + jar.cookieHeader(app, {}) + ";").find("; sid=s;"), std::string::npos);
        EXPECT_LE(jar.size(), WebCookieJar::kMaxCookies);
        EXPECT_LE(siteCount(jar, "127.0.0.1", floodUrls) + (flood.onApp ? 0 : appCount), WebCookieJar::kMaxCookiesPerSite);
        // The flood keeps what is left beside the app: the counts are reached, not undercut.
        const size_t floodTotal = static_cast<size_t>(origins) * static_cast<size_t>(perOrigin);
        const bool onAppHost = floodUrls.front().origin().host == "127.0.0.1" && floodUrls.back().origin().host == "127.0.0.1";
        const size_t room = onAppHost ? WebCookieJar::kMaxCookiesPerSite : WebCookieJar::kMaxCookies;
        EXPECT_EQ(jar.size(), std::min(floodTotal + appCount, room));
      }
    }
  }
}

// The app is trusted, but a page with powers that sets cookies in a loop, or host loads of
// many hosts, fill no more than the counts: the app's cookies give way to its own newer ones.
TEST(WebCookieJarTest, TheAppsOwnCookiesAreHeldToTheSameCounts) {
  auto onPorts = [](int i) { return "https://127.0.0.1:" + std::to_string(8443 + i) + "/"; };
  auto onHosts = [](int i) { return "https://10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".1/"; };
  auto pagesOnPorts = [](int i) { return "http://127.0.0.1:" + std::to_string(9000 + i) + "/"; };
  auto pagesOnHosts = [](int i) { return "http://page" + std::to_string(i) + ".test/"; };
  struct Case {
    const char* why;
    std::function<std::string(int)> origin;
    int origins;
    int perOrigin;
    size_t wantInAll;
    size_t wantInLast;  // of the origin set last; its newest among them
    std::function<std::string(int)> pages;  // where pages' cookies are, one on each
  };
  const size_t perSite = WebCookieJar::kMaxCookiesPerSite;
  const size_t inJar = WebCookieJar::kMaxCookies;
  const Case kCases[] = {
      {"20,000 cookies of a page with powers", onPorts, 1, 20'000, perSite, perSite, pagesOnPorts},
      {"180 on each of 3 ports of the app's host", onPorts, 3, 180, perSite, perSite / 3, pagesOnPorts},
      // Alike, the one setting now gives way: past the count a new host's cookie is not kept.
      {"one on each of 4,000 hosts the host loads", onHosts, 4000, 1, inJar, 0, pagesOnHosts},
      {"180 on each of 20 hosts", onHosts, 20, 180, inJar, inJar / 20, pagesOnHosts},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WebCookieJar jar;
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(jar.setCookie(url(c.pages(i)), "p=1"));
    }
    for (int o = 0; o < c.origins; ++o) {
      const WebUrl at = url(c.origin(o));
      for (int i = 0; i < c.perOrigin; ++i) {
        jar.setCookie(at, "c" + std::to_string(i) + "=1; Secure", false, WebCookieJar::Owner::App);
      }
    }
    EXPECT_EQ(jar.size(), c.wantInAll);
    // Pages' cookies gave way first: none is left.
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(jar.cookies(url(c.pages(i)).origin()).empty()) << c.pages(i);
    }
    const std::vector<WebCookieJar::Cookie> last = jar.cookies(url(c.origin(c.origins - 1)).origin());
    EXPECT_EQ(last.size(), c.wantInLast);
    if (last.size() == c.wantInLast && !last.empty()) {
      EXPECT_EQ(last.back().name, "c" + std::to_string(c.perOrigin - 1));
    }
    // Where only the app's cookies are, a page's new one is the one that goes.
    EXPECT_FALSE(jar.setCookie(url(c.pages(100)), "late=1"));
    EXPECT_EQ(jar.size(), c.wantInAll);
  }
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
