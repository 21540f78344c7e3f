#pragma once
// WebCookieJar: the cookies of one web engine, kept per origin (scheme, host and port), so a
// cookie set by one local server never goes to another port. Within an origin a cookie is
// named by (name, path). What a request carries also depends on who made it:
// - SameSite=Strict: only when the request is made by a page of the same site, or by the
//   host application (no initiating page);
// - SameSite=Lax (also a cookie that names none): as Strict, and also with a top-level GET
//   navigation from another site;
// - SameSite=None: always; it must be Secure, else the cookie is refused as a browser does.
// Secure cookies are set and sent over https only; HttpOnly ones are hidden from scripts.
// Expiry follows the shared clock's wall time.
//
// Capped as browsers cap cookies, so a page cannot grow the app through them: a cookie's
// name and value together at kMaxCookieBytes (a longer one is refused), an attribute's value
// at kMaxAttributeBytes (a longer one is ignored), and no more of a line is read than room
// for the pair and kMaxCookieAttributes attributes at their longest (kMaxCookieLineBytes;
// what lies past it is ignored, and a pair that runs past it refused), so one line costs the
// same however long it is. Counts are per site, not per origin: a host with all its ports
// and schemes holds at most kMaxCookiesPerSite, the jar kMaxCookies.
// Whose a cookie is, its setter says: the app's when it is set for a document with powers or
// by a load the host began itself (see WebPage), any other a page's. Past a count, a page's cookies give way before any of
// the app's, so no number or spread of pages' cookies pushes out one of the app's. Among the
// cookies that give way, what holds the most loses its oldest: the site's origin with the
// most within the site, the site with the most within the jar (of those alike, the one
// setting now, else the one whose oldest is oldest). So a flood, on many ports or many hosts,
// pushes out its own cookies, never those of a site or origin that holds fewer. The app's
// cookies are held to the same counts (only when a site, or the jar, holds nothing but the
// app's do the app's give way, by the same rule), so a page with powers that sets cookies in
// a loop replaces its own and the jar stays within kMaxCookies.
// Setting and reading a cookie cost in the logarithm of what the jar holds, never its size:
// a storm of cookies on one origin or on many does not hold the main loop.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/ui/web/WebUrl.h"

namespace platform {

class WebCookieJar {
 public:
  static constexpr size_t kMaxCookieBytes = 4096;
  static constexpr size_t kMaxAttributeBytes = 1024;
  static constexpr size_t kMaxCookieAttributes = 16;
  // The pair and each attribute with a name and separators beside its value.
  static constexpr size_t kMaxCookieLineBytes = kMaxCookieBytes + kMaxCookieAttributes * (kMaxAttributeBytes + 32);
  static constexpr size_t kMaxCookiesPerSite = 180;
  static constexpr size_t kMaxCookies = 3000;

  enum class SameSite { Strict, Lax, None };
  // Who a cookie is set for (see above): the app's own pages, or any other page.
  enum class Owner { Page, App };

  struct Cookie {
    std::string name;
    std::string value;
    std::string path = "/";
    SameSite sameSite = SameSite::Lax;
    bool secure = false;
    bool httpOnly = false;
    std::optional<double> expires;  // seconds since 1970; nothing: ends with the engine
    Owner owner = Owner::Page;
  };

  // Who asks for a request: the page that started it (nothing for the host application)
  // and whether it is a top-level navigation with GET.
  struct Context {
    std::optional<WebOrigin> initiator;
    bool topLevelGet = false;
    // A hop of the request's redirect chain went across sites: from there on the request
    // counts as made by another site, whoever began it.
    bool crossSite = false;
  };

  WebCookieJar() = default;
  WebCookieJar(const WebCookieJar&) = delete;
  WebCookieJar& operator=(const WebCookieJar&) = delete;

  // One "Set-Cookie" value received from `url`; false when it was refused. `fromScript`: a
  // document.cookie assignment, which cannot set HttpOnly cookies. A cookie that replaces
  // one of the app's stays the app's.
  bool setCookie(const WebUrl& url, std::string_view header, bool fromScript = false, Owner owner = Owner::Page);
  // The "Cookie" header value for a request to `url`; empty when nothing goes.
  std::string cookieHeader(const WebUrl& url, const Context& context) const;
  // document.cookie of a page at `url`.
  std::string scriptCookies(const WebUrl& url) const;
  // The live cookies of an origin, oldest first (tests, the host).
  std::vector<Cookie> cookies(const WebOrigin& origin) const;
  // Live cookies in all (tests, the host).
  size_t size() const;
  void clear();

 private:
  using Expiries = std::multimap<double, uint64_t>;
  // Where a group (an origin within its site, a site within the jar) stands among the
  // others by the cookies of one owner: how many it holds, then how old its oldest is (kept
  // as its complement, so the group most over its share sorts last), then its name.
  using Rank = std::tuple<size_t, uint64_t, std::string>;
  static constexpr size_t kOwners = 2;  // indexed by Owner
  struct Entry {
    std::string origin;  // serialized
    std::string site;    // the host
    Cookie cookie;
    std::optional<Expiries::iterator> expiry;
  };
  struct Origin {
    std::map<std::pair<std::string, std::string>, uint64_t> byNameAndPath;
    std::set<uint64_t> order;           // its cookies by when they were set: oldest first
    std::set<uint64_t> owned[kOwners];  // the same, of each owner
  };
  struct Site {
    size_t count = 0;                   // every cookie of its origins
    std::set<uint64_t> owned[kOwners];  // those of each owner, oldest first
    std::set<Rank> origins[kOwners];
  };

  std::vector<Cookie> matching(const WebUrl& url, const Context* context, bool forScript) const;
  void dropExpired() const;
  void insert(uint64_t id, Entry entry);
  void erase(uint64_t id) const;
  // The cookie of `owner` to go from a site over its count: the oldest of its origin with
  // the most of them, the setter's origin among those alike.
  uint64_t oldestOfLargestOrigin(const Site& site, Owner owner, const std::string& setterOrigin) const;

  // Every cookie by when it was set (a number that only grows): oldest first.
  mutable std::map<uint64_t, Entry> entries_;
  mutable std::map<std::string, Origin> origins_;
  mutable std::map<std::string, Site> sites_;
  mutable std::set<Rank> siteRanks_[kOwners];
  mutable Expiries expiries_;  // cookies with an expiry, soonest first
  uint64_t nextId_ = 1;
};

}  // namespace platform
