#include "platform/ui/web/WebCookieJar.h"

#include <ctime>

#include "platform/core/Clock.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

// "Wed, 21 Oct 2015 07:28:00 GMT" and its usual variants; nothing when unreadable.
std::optional<double> parseHttpDate(const std::string& text) {
  static const char* const kFormats[] = {"%a, %d %b %Y %H:%M:%S", "%a, %d-%b-%Y %H:%M:%S", "%A, %d-%b-%y %H:%M:%S"};
  for (const char* pattern : kFormats) {
    std::tm tm{};
    if (strptime(text.c_str(), pattern, &tm) != nullptr) {
      return static_cast<double>(timegm(&tm));
    }
  }
  return std::nullopt;
}

std::string defaultPath(const WebUrl& url) {
  const std::string& path = url.path();
  const size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == 0 || slash == std::string::npos) {
    return "/";
  }
  return path.substr(0, slash);
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
  const std::string path = requestPath.empty() ? "/" : requestPath;
  if (path == cookiePath) {
    return true;
  }
  return hasPrefix(path, cookiePath) && (hasSuffix(cookiePath, "/") || path[cookiePath.size()] == '/');
}

}  // namespace

bool WebCookieJar::setCookie(const WebUrl& url, std::string_view header, bool fromScript) {
  const WebOrigin origin = url.origin();
  if (origin.opaque || header.size() > kMaxCookieBytes) {
    return false;
  }
  std::vector<std::string> parts = split(header, ";");
  const size_t equals = parts[0].find('=');
  Cookie cookie;
  if (equals == std::string::npos) {
    cookie.value = trimWhitespace(parts[0]);  // a nameless cookie, as browsers keep it
  } else {
    cookie.name = trimWhitespace(std::string_view(parts[0]).substr(0, equals));
    cookie.value = trimWhitespace(std::string_view(parts[0]).substr(equals + 1));
  }
  if (cookie.name.empty() && cookie.value.empty()) {
    return false;
  }
  cookie.path = defaultPath(url);
  std::optional<double> maxAge;
  bool sameSiteNone = false;
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t eq = parts[i].find('=');
    const std::string key = toLowerAscii(trimWhitespace(std::string_view(parts[i]).substr(0, eq)));
    const std::string value = eq == std::string::npos ? "" : trimWhitespace(std::string_view(parts[i]).substr(eq + 1));
    if (key == "path" && hasPrefix(value, "/")) {
      cookie.path = value;
    } else if (key == "max-age") {
      maxAge = static_cast<double>(longLongValue(value));
    } else if (key == "expires") {
      if (auto date = parseHttpDate(value)) {
        cookie.expires = date;
      }
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "httponly") {
      cookie.httpOnly = true;
    } else if (key == "samesite") {
      const std::string mode = toLowerAscii(value);
      if (mode == "strict") {
        cookie.sameSite = SameSite::Strict;
      } else if (mode == "none") {
        cookie.sameSite = SameSite::None;
        sameSiteNone = true;
      }
    }
  }
  if (maxAge) {
    cookie.expires = Clock::shared().wallNow() + *maxAge;  // Max-Age wins over Expires
  }
  if ((cookie.secure && origin.scheme != "https") || (sameSiteNone && !cookie.secure) ||
      (fromScript && cookie.httpOnly)) {
    return false;
  }
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->origin.sameOrigin(origin) && it->cookie.name == cookie.name && it->cookie.path == cookie.path) {
      // A script cannot replace an HttpOnly cookie either.
      if (fromScript && it->cookie.httpOnly) {
        return false;
      }
      entries_.erase(it);
      break;
    }
  }
  entries_.push_back({origin, std::move(cookie)});
  dropExpired();
  size_t count = 0;
  for (const Entry& entry : entries_) {
    count += entry.origin.sameOrigin(origin) ? 1 : 0;
  }
  for (auto it = entries_.begin(); count > kMaxCookiesPerOrigin && it != entries_.end();) {
    if (it->origin.sameOrigin(origin)) {
      it = entries_.erase(it);
      --count;
    } else {
      ++it;
    }
  }
  return true;
}

std::vector<WebCookieJar::Cookie> WebCookieJar::matching(const WebUrl& url, const Context* context,
                                                         bool forScript) const {
  dropExpired();
  const WebOrigin origin = url.origin();
  std::vector<Cookie> out;
  if (origin.opaque) {
    return out;
  }
  for (const Entry& entry : entries_) {
    const Cookie& cookie = entry.cookie;
    if (!entry.origin.sameOrigin(origin) || !pathMatches(url.path(), cookie.path) ||
        (cookie.secure && origin.scheme != "https") || (forScript && cookie.httpOnly)) {
      continue;
    }
    if (context != nullptr &&
        (context->crossSite || (context->initiator && !context->initiator->sameSite(origin)))) {
      if (cookie.sameSite == SameSite::Strict ||
          (cookie.sameSite == SameSite::Lax && !context->topLevelGet)) {
        continue;
      }
    }
    out.push_back(cookie);
  }
  return out;
}

std::string WebCookieJar::cookieHeader(const WebUrl& url, const Context& context) const {
  std::vector<std::string> pairs;
  for (const Cookie& cookie : matching(url, &context, false)) {
    pairs.push_back(cookie.name.empty() ? cookie.value : cookie.name + "=" + cookie.value);
  }
  return join(pairs, "; ");
}

std::string WebCookieJar::scriptCookies(const WebUrl& url) const {
  std::vector<std::string> pairs;
  for (const Cookie& cookie : matching(url, nullptr, true)) {
    pairs.push_back(cookie.name.empty() ? cookie.value : cookie.name + "=" + cookie.value);
  }
  return join(pairs, "; ");
}

std::vector<WebCookieJar::Cookie> WebCookieJar::cookies(const WebOrigin& origin) const {
  dropExpired();
  std::vector<Cookie> out;
  for (const Entry& entry : entries_) {
    if (entry.origin.sameOrigin(origin)) {
      out.push_back(entry.cookie);
    }
  }
  return out;
}

void WebCookieJar::clear() {
  entries_.clear();
}

void WebCookieJar::dropExpired() const {
  const double now = Clock::shared().wallNow();
  std::erase_if(entries_, [now](const Entry& entry) { return entry.cookie.expires && *entry.cookie.expires <= now; });
}

}  // namespace platform
