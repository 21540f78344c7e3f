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
// Expiry follows the shared clock's wall time. Caps: kMaxCookieBytes per Set-Cookie line
// and kMaxCookiesPerOrigin (the oldest goes first).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/web/WebUrl.h"

namespace platform {

class WebCookieJar {
 public:
  static constexpr size_t kMaxCookieBytes = 4096;
  static constexpr size_t kMaxCookiesPerOrigin = 64;

  enum class SameSite { Strict, Lax, None };

  struct Cookie {
    std::string name;
    std::string value;
    std::string path = "/";
    SameSite sameSite = SameSite::Lax;
    bool secure = false;
    bool httpOnly = false;
    std::optional<double> expires;  // seconds since 1970; nothing: ends with the engine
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
  // document.cookie assignment, which cannot set HttpOnly cookies.
  bool setCookie(const WebUrl& url, std::string_view header, bool fromScript = false);
  // The "Cookie" header value for a request to `url`; empty when nothing goes.
  std::string cookieHeader(const WebUrl& url, const Context& context) const;
  // document.cookie of a page at `url`.
  std::string scriptCookies(const WebUrl& url) const;
  // The live cookies of an origin, oldest first (tests, the host).
  std::vector<Cookie> cookies(const WebOrigin& origin) const;
  void clear();

 private:
  struct Entry {
    WebOrigin origin;
    Cookie cookie;
  };

  std::vector<Cookie> matching(const WebUrl& url, const Context* context, bool forScript) const;
  void dropExpired() const;

  mutable std::vector<Entry> entries_;  // in the order they were set
};

}  // namespace platform
