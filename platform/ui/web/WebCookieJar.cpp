/*
 * Parses Set-Cookie lines into cookies, stores them under growing ids, and picks out those a
 * request or a script may see. The cookies themselves sit in one map by id; the origin, site, rank
 * and expiry indexes refer back to them, and insert and erase keep them all in step. Setting a
 * cookie parses and checks it, takes out the one it replaces, inserts it, and only then brings the
 * counts back down. Reads drop expired cookies first, so they change the indexes although they are
 * const.
 */
#include "platform/ui/web/WebCookieJar.h"

#include <ctime>
#include <limits>

#include "platform/core/Clock.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

// "Wed, 21 Oct 2015 07:28:00 GMT" and its usual variants; nothing when unreadable.
std::optional<double> parseHttpDate(const std::string& text) {
  static const char* const kFormats[] = {"%a, %d %b %Y %H:%M:%S", "%a, %d-%b-%Y %H:%M:%S", "%A, %d-%b-%y %H:%M:%S"};
  for (const char* pattern : kFormats) {
    // Fresh for each pattern, so fields filled by a failed attempt do not leak into the next.
    std::tm tm{};
    // strptime succeeds with text left over, so the trailing "GMT" need not be in the patterns;
    // timegm then reads the fields as UTC, not local time.
    if (strptime(text.c_str(), pattern, &tm) != nullptr) {
      return static_cast<double>(timegm(&tm));
    }
  }
  return std::nullopt;
}

// The path up to its last slash, without that slash: "/a/b" gives "/a", "/a/" gives "/a", and "/a"
// gives "/".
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
  // A bare prefix is not enough: "/docs" covers "/docs/x" but not "/docsearch". The equal case has
  // returned above, so a path with this prefix is longer and the index is in range.
  return hasPrefix(path, cookiePath) && (hasSuffix(cookiePath, "/") || path[cookiePath.size()] == '/');
}

size_t slot(WebCookieJar::Owner owner) {
  return owner == WebCookieJar::Owner::App ? 1 : 0;
}

// Whose cookies give way in a group over its count: a page's while it holds any.
WebCookieJar::Owner yielding(const std::set<uint64_t> (&owned)[2]) {
  return owned[slot(WebCookieJar::Owner::Page)].empty() ? WebCookieJar::Owner::App : WebCookieJar::Owner::Page;
}

// Where a group stands among its like (see Rank).
std::tuple<size_t, uint64_t, std::string> rankOf(const std::string& name, const std::set<uint64_t>& order) {
  // The set must not be empty, since its first id is read. Of two groups holding 3 each, with
  // oldest ids 5 and 9, the one with 5 has the larger complement and sorts last. A rank changes
  // with its set, so it has to be taken out of an index before the set changes.
  return {order.size(), std::numeric_limits<uint64_t>::max() - *order.begin(), name};
}

}  // namespace

bool WebCookieJar::setCookie(const WebUrl& url, std::string_view header, bool fromScript, Owner owner) {
  const WebOrigin origin = url.origin();
  if (origin.opaque) {
    return false;
  }
  // Cut before anything is split: past room for the longest pair and attributes a browser
  // reads, a line holds nothing a browser would keep.
  const std::string_view line = header.substr(0, kMaxCookieLineBytes);
  // Remembers that the last piece of the line may be incomplete, so that neither a shortened pair
  // nor a shortened attribute is taken for a whole one.
  const bool cut = line.size() < header.size();
  const size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos && cut) {
    return false;  // the pair alone is longer than any cookie
  }
  const std::string_view pair = line.substr(0, semicolon);
  const size_t equals = pair.find('=');
  Cookie cookie;
  if (equals == std::string_view::npos) {
    cookie.value = trimWhitespace(pair);  // a nameless cookie, as browsers keep it
  } else {
    cookie.name = trimWhitespace(pair.substr(0, equals));
    cookie.value = trimWhitespace(pair.substr(equals + 1));
  }
  // Measured after trimming, without the equals sign: 4096 bytes together still pass, while a lone
  // "=" is refused as having neither name nor value.
  if ((cookie.name.empty() && cookie.value.empty()) || cookie.name.size() + cookie.value.size() > kMaxCookieBytes) {
    return false;
  }
  // Set before the attributes are read, so a Path that does not begin with a slash leaves this
  // default standing.
  cookie.path = defaultPath(url);
  // Kept aside until all attributes are read, so the order in which Max-Age and Expires come does
  // not matter.
  std::optional<double> maxAge;
  bool sameSiteNone = false;
  std::string_view rest = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    if (end == std::string_view::npos && cut) {
      break;  // the attribute the cut ran through is not read
    }
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (part.empty()) {
      continue;
    }
    const size_t eq = part.find('=');
    const std::string key = toLowerAscii(trimWhitespace(part.substr(0, eq)));
    const std::string value = eq == std::string_view::npos ? "" : trimWhitespace(part.substr(eq + 1));
    if (value.size() > kMaxAttributeBytes) {
      continue;  // ignored, as browsers ignore an over-long attribute
    }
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
  // Checked only after the loop, because Secure may come after SameSite=None in the line.
  if ((cookie.secure && origin.scheme != "https") || (sameSiteNone && !cookie.secure) ||
      (fromScript && cookie.httpOnly)) {
    return false;
  }
  // Must come before the lookup: an expired HttpOnly cookie would otherwise still block a script,
  // an expired cookie of the app would pass on its owner, and dead cookies would count towards the
  // caps.
  dropExpired();
  std::string key = origin.serialize();
  if (const auto known = origins_.find(key); known != origins_.end()) {
    const auto same = known->second.byNameAndPath.find({cookie.name, cookie.path});
    if (same != known->second.byNameAndPath.end()) {
      // A script cannot replace an HttpOnly cookie either.
      const Entry& replaced = entries_.at(same->second);
      if (fromScript && replaced.cookie.httpOnly) {
        return false;
      }
      // A name the app's pages use stays theirs: a page of the same origin setting it again
      // must not make it one that a flood may push out.
      if (replaced.cookie.owner == Owner::App) {
        owner = Owner::App;
      }
      // The id is passed by value, so it outlives the index node it was read from. The iterators
      // and the reference above must not be used after this call.
      erase(same->second);  // may take the origin's entry with it
    }
  }
  // A replacement gets a new id too, so it counts as the newest for eviction and moves to the end
  // of the Cookie header.
  const uint64_t id = nextId_++;
  cookie.owner = owner;
  insert(id, Entry{key, origin.host, std::move(cookie), std::nullopt});
  // Each call adds one cookie at most, so one erase is enough: 181 goes back to 180. The site is
  // sure to exist, as insert has just filled it.
  if (const Site& site = sites_.at(origin.host); site.count > kMaxCookiesPerSite) {
    erase(oldestOfLargestOrigin(site, yielding(site.owned), key));
  }
  if (entries_.size() > kMaxCookies) {
    const Owner goes = siteRanks_[slot(Owner::Page)].empty() ? Owner::App : Owner::Page;
    const Rank& top = *siteRanks_[slot(goes)].rbegin();
    const auto setter = sites_.find(origin.host);
    // A tie goes against the setter: if its site and the top-ranked one both hold 40 of the
    // yielding owner's cookies, the setter's site loses one, whatever the ages say.
    const bool setterLargest =
        setter != sites_.end() && setter->second.owned[slot(goes)].size() == std::get<0>(top);
    const std::string site = setterLargest ? origin.host : std::get<2>(top);
    // The setter's origin is passed on only when its own site gives way. The callee compares
    // counts alone, so an origin of another site with an equal count would be picked by mistake.
    erase(oldestOfLargestOrigin(sites_.at(site), goes, setterLargest ? key : std::string()));
  }
  // The new cookie itself goes when its origin already holds the most of a full site or jar.
  const bool kept = entries_.count(id) > 0;
  dropExpired();  // one set already past its expiry goes at once
  // Taken before the expired ones were dropped, so a line with Max-Age=0, which removes the
  // earlier cookie of that name and path, still counts as accepted.
  return kept;
}

// The site must hold at least one cookie of this owner, or there is no last rank to read; both
// callers choose the owner so that it does. With 100 page cookies on one port and 81 on another,
// the first port loses its lowest id.
uint64_t WebCookieJar::oldestOfLargestOrigin(const Site& site, Owner owner, const std::string& setterOrigin) const {
  const size_t k = slot(owner);
  const Rank& top = *site.origins[k].rbegin();
  const auto setter = origins_.find(setterOrigin);
  const bool setterLargest = setter != origins_.end() && setter->second.owned[k].size() == std::get<0>(top);
  return *origins_.at(setterLargest ? setterOrigin : std::get<2>(top)).owned[k].begin();
}

// Expects an unused id and a name and path the origin does not hold, which setCookie ensures by
// erasing the old cookie first. The old ranks come out before the sets change, because afterwards
// rankOf would no longer yield the stored key.
void WebCookieJar::insert(uint64_t id, Entry entry) {
  const size_t k = slot(entry.cookie.owner);
  Origin& origin = origins_[entry.origin];
  Site& site = sites_[entry.site];
  // A group without cookies of this owner has no rank, and rankOf could not read its oldest.
  if (!origin.owned[k].empty()) {
    site.origins[k].erase(rankOf(entry.origin, origin.owned[k]));
  }
  if (!site.owned[k].empty()) {
    siteRanks_[k].erase(rankOf(entry.site, site.owned[k]));
  }
  origin.byNameAndPath[{entry.cookie.name, entry.cookie.path}] = id;
  origin.order.insert(id);
  origin.owned[k].insert(id);
  site.owned[k].insert(id);
  ++site.count;
  site.origins[k].insert(rankOf(entry.origin, origin.owned[k]));
  siteRanks_[k].insert(rankOf(entry.site, site.owned[k]));
  if (entry.cookie.expires) {
    // The iterator is stored in the entry before the entry is moved into the map, so that erase
    // can later remove exactly this record among others with the same time.
    entry.expiry = expiries_.emplace(*entry.cookie.expires, id);
  }
  entries_.emplace(id, std::move(entry));
}

// Const because reads drop expired cookies through it; an unknown id does nothing. As in insert,
// ranks are removed first and put back from the changed sets.
void WebCookieJar::erase(uint64_t id) const {
  const auto it = entries_.find(id);
  if (it == entries_.end()) {
    return;
  }
  Entry& entry = it->second;
  const size_t k = slot(entry.cookie.owner);
  const auto origin = origins_.find(entry.origin);
  const auto site = sites_.find(entry.site);
  if (origin != origins_.end() && site != sites_.end()) {
    site->second.origins[k].erase(rankOf(entry.origin, origin->second.owned[k]));
    siteRanks_[k].erase(rankOf(entry.site, site->second.owned[k]));
    origin->second.byNameAndPath.erase({entry.cookie.name, entry.cookie.path});
    origin->second.order.erase(id);
    origin->second.owned[k].erase(id);
    site->second.owned[k].erase(id);
    --site->second.count;
    // An emptied origin goes away altogether. One left with only the other owner's cookies stays,
    // but gets no rank for this owner. The site below is handled the same way.
    if (origin->second.order.empty()) {
      origins_.erase(origin);
    } else if (!origin->second.owned[k].empty()) {
      site->second.origins[k].insert(rankOf(entry.origin, origin->second.owned[k]));
    }
    if (site->second.count == 0) {
      sites_.erase(site);
    } else if (!site->second.owned[k].empty()) {
      siteRanks_[k].insert(rankOf(entry.site, site->second.owned[k]));
    }
  }
  if (entry.expiry) {
    expiries_.erase(*entry.expiry);
  }
  // Last, because the entry read throughout is a reference into this map.
  entries_.erase(it);
}

std::vector<WebCookieJar::Cookie> WebCookieJar::matching(const WebUrl& url, const Context* context,
                                                         bool forScript) const {
  dropExpired();
  const WebOrigin origin = url.origin();
  std::vector<Cookie> out;
  if (origin.opaque) {
    return out;
  }
  const auto cookies = origins_.find(origin.serialize());
  if (cookies == origins_.end()) {
    return out;
  }
  // Ids grow with time, so walking them in order gives the oldest cookie first.
  for (const uint64_t id : cookies->second.order) {
    const Cookie& cookie = entries_.at(id).cookie;
    if (!pathMatches(url.path(), cookie.path) || (cookie.secure && origin.scheme != "https") ||
        (forScript && cookie.httpOnly)) {
      continue;
    }
    // Without a context, as for scripts, SameSite is not looked at. A form posted from another
    // site carries neither Strict nor Lax cookies; a link followed from there by a top-level GET
    // carries Lax but not Strict.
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
    // A nameless cookie goes out as its bare value, without an equals sign: "id=7; x".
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

// Unlike matching, this filters nothing by path, Secure or HttpOnly.
std::vector<WebCookieJar::Cookie> WebCookieJar::cookies(const WebOrigin& origin) const {
  dropExpired();
  std::vector<Cookie> out;
  if (origin.opaque) {
    return out;
  }
  if (const auto cookies = origins_.find(origin.serialize()); cookies != origins_.end()) {
    for (const uint64_t id : cookies->second.order) {
      out.push_back(entries_.at(id).cookie);
    }
  }
  return out;
}

size_t WebCookieJar::size() const {
  dropExpired();
  return entries_.size();
}

// All indexes are emptied together, since they refer to one another. The id counter runs on, so
// ids are not used twice.
void WebCookieJar::clear() {
  entries_.clear();
  origins_.clear();
  sites_.clear();
  for (std::set<Rank>& ranks : siteRanks_) {
    ranks.clear();
  }
  expiries_.clear();
}

void WebCookieJar::dropExpired() const {
  const double now = Clock::shared().wallNow();
  // Ends only because erase also removes the expiry record at the front; a record without its
  // entry would keep the loop running. The comparison includes the present moment, so a cookie
  // whose Max-Age is 0 is already expired.
  while (!expiries_.empty() && expiries_.begin()->first <= now) {
    erase(expiries_.begin()->second);
  }
}

}  // namespace platform
