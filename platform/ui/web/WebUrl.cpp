/*
 * Splits a URL's text into parts with libcurl's URL API, resolves references against a base and
 * derives the origin that pages are compared by. Parsing is the centre: resolution builds a full
 * URL and sends it through the same parser, so both paths yield the same lower-cased scheme and
 * host and a filled-in port. Text that has a scheme but that libcurl does not split is kept in an
 * opaque form instead of being dropped. The origin is then read from the stored parts, without
 * parsing again.
 */
#include "platform/ui/web/WebUrl.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "platform/core/Text.h"

namespace platform {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// An absent part and a failed read both come back as an empty string. libcurl allocates the value,
// so it is copied before curl_free.
std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) {
    return {};
  }
  std::string out(value);
  curl_free(value);
  return out;
}

uint16_t defaultPort(std::string_view scheme) {
  if (scheme == "http") {
    return 80;
  }
  if (scheme == "https") {
    return 443;
  }
  return 0;
}

}  // namespace

std::string WebOrigin::serialize() const {
  if (opaque) {
    return "null";
  }
  std::string out = scheme + "://" + host;
  if (port != 0 && port != defaultPort(scheme)) {
    out += ':';
    out += std::to_string(port);
  }
  return out;
}

bool WebOrigin::sameOrigin(const WebOrigin& other) const {
  return !opaque && !other.opaque && scheme == other.scheme && host == other.host && port == other.port;
}

// Only the port is left out of the comparison; hosts must match whole, so "a.example.com" and
// "b.example.com" differ.
bool WebOrigin::sameSite(const WebOrigin& other) const {
  return !opaque && !other.opaque && scheme == other.scheme && host == other.host;
}

namespace {

// Where the scheme's ":" stands; nothing when the text does not begin with a scheme.
std::optional<size_t> schemeColon(std::string_view text) {
  size_t colon = 0;
  while (colon < text.size() && (std::isalnum(static_cast<unsigned char>(text[colon])) ||
                                 (colon > 0 && std::string_view("+.-").find(text[colon]) != std::string_view::npos))) {
    ++colon;
  }
  // The loop lets a digit come first, so the first character is tested here: "1a:b" is refused.
  // "a/b:c" stops at the slash and has no scheme, while "localhost:80" counts as scheme
  // "localhost".
  if (colon == 0 || colon >= text.size() || text[colon] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return std::nullopt;
  }
  return colon;
}

}  // namespace

bool WebUrl::hasScheme(std::string_view text) {
  return schemeColon(text).has_value();
}

std::optional<WebUrl> WebUrl::parse(std::string_view text) {
  const std::optional<size_t> found = schemeColon(text);
  if (!found) {
    return std::nullopt;
  }
  const size_t colon = *found;
  // Without "//" the URL has no host (about:blank, data:, tel:, javascript:): kept as written.
  // So is one libcurl cannot parse (a port out of range, as in a command link): it can still
  // be offered to the navigation decision, though loading it fails.
  auto opaque = [&] {
    WebUrl url;
    url.text_ = std::string(text);
    url.scheme_ = toLowerAscii(text.substr(0, colon));
    url.path_ = std::string(text.substr(colon + 1));
    // "about:blank#top" gives path "blank" and fragment "top"; a "?" stays in the path, as query_
    // is not filled here.
    const size_t hash = url.path_.find('#');
    if (hash != std::string::npos) {
      url.fragment_ = url.path_.substr(hash + 1);
      url.hasFragment_ = true;
      url.path_.resize(hash);
    }
    url.opaque_ = true;
    return url;
  };
  if (text.substr(colon + 1, 2) != "//") {
    return opaque();
  }
  UrlHandle handle(curl_url());
  if (!handle) {
    return std::nullopt;
  }
  const std::string copy(text);
  // c_str() would end at an embedded NUL and libcurl would parse a shorter URL than the one given.
  if (copy.find('\0') != std::string::npos ||
      curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return opaque();
  }
  WebUrl url;
  url.scheme_ = toLowerAscii(part(handle.get(), CURLUPART_SCHEME));
  url.host_ = toLowerAscii(part(handle.get(), CURLUPART_HOST));
  const std::string port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  url.port_ = port.empty() ? defaultPort(url.scheme_) : static_cast<uint16_t>(std::stoul(port));
  url.path_ = part(handle.get(), CURLUPART_PATH);
  url.query_ = part(handle.get(), CURLUPART_QUERY);
  // Read without part(), which cannot tell a missing fragment from an empty one.
  char* fragment = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_FRAGMENT, &fragment, 0) == CURLUE_OK && fragment != nullptr) {
    url.fragment_ = fragment;
    url.hasFragment_ = true;
    curl_free(fragment);
  } else if (copy.find('#') != std::string::npos) {
    url.hasFragment_ = true;  // an empty fragment ("page.htm#")
  }
  url.text_ = part(handle.get(), CURLUPART_URL);
  // The text comes back from libcurl, which may drop a bare "#"; it is put back so that text_
  // agrees with hasFragment_.
  if (url.hasFragment_ && url.fragment_.empty() && !hasSuffix(url.text_, "#")) {
    url.text_ += "#";
  }
  return url;
}

std::optional<WebUrl> WebUrl::resolve(std::string_view reference) const {
  const std::string ref = trimWhitespace(reference);
  // A reference with its own scheme wins whatever the base is, so it resolves even against an
  // opaque one.
  if (auto absolute = parse(ref)) {
    return absolute;
  }
  if (!isHttp() || opaque_) {
    return std::nullopt;
  }
  UrlHandle handle(curl_url());
  if (!handle || ref.find('\0') != std::string::npos ||
      curl_url_set(handle.get(), CURLUPART_URL, text_.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  if (ref.empty()) {
    return parse(withoutFragment());
  }
  if (ref[0] == '#') {
    return parse(withoutFragment() + ref);  // libcurl would drop the path for a bare fragment
  }
  // libcurl resolves a relative reference against the URL it holds, as a redirect is.
  if (curl_url_set(handle.get(), CURLUPART_URL, ref.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  auto resolved = parse(part(handle.get(), CURLUPART_URL));
  // An empty fragment can get lost in libcurl, as with "b.htm#"; parsing again with "#" sets
  // hasFragment_. ref is not empty here, so back() is valid.
  if (resolved && ref.back() == '#' && !resolved->hasFragment_) {
    return parse(resolved->text_ + "#");
  }
  return resolved;
}

std::string WebUrl::pathAndQuery() const {
  return query_.empty() ? path_ : path_ + "?" + query_;
}

std::string WebUrl::withoutFragment() const {
  const size_t hash = text_.find('#');
  return hash == std::string::npos ? text_ : text_.substr(0, hash);
}

WebOrigin WebUrl::origin() const {
  WebOrigin origin;
  if (isHttp() && !opaque_ && !host_.empty()) {
    origin.scheme = scheme_;
    origin.host = host_;
    origin.port = port_;
    origin.opaque = false;
  }
  return origin;
}

}  // namespace platform
