#pragma once
// WebUrl: an absolute URL as the web engine keeps it, parsed and resolved by libcurl's URL
// parser (the same rules the HTTP client applies), and the origin a page belongs to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Scheme, host and port. Documents without a network origin (about:blank, an HTML text
// loaded without a base URL) have an opaque origin, which equals no other origin, not
// even another opaque one.
struct WebOrigin {
  std::string scheme;  // lower case
  std::string host;    // lower case
  uint16_t port = 0;   // the scheme's default port when the URL gives none
  bool opaque = true;

  // "http://127.0.0.1:8080" (the port left out when it is the scheme's default); "null" when opaque.
  std::string serialize() const;
  bool sameOrigin(const WebOrigin& other) const;
  // Same scheme and host (ports may differ): how a browser judges loopback addresses,
  // which have no registrable domain. Other hosts count as same-site only when equal.
  bool sameSite(const WebOrigin& other) const;
};

class WebUrl {
 public:
  // Nothing when the text does not begin with a scheme. A URL without "//" after its
  // scheme, or one whose host part does not parse, is kept as written, with no origin.
  static std::optional<WebUrl> parse(std::string_view text);
  // The text begins with a scheme and its ":" (an absolute URL as written, not a reference
  // to resolve).
  static bool hasScheme(std::string_view text);
  // `reference` read against this URL, as a browser resolves a link; nothing when it does
  // not make a URL.
  std::optional<WebUrl> resolve(std::string_view reference) const;

  const std::string& text() const { return text_; }
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }
  // Path and query, as sent in a request line ("/a/b.htm?x=1").
  std::string pathAndQuery() const;
  const std::string& path() const { return path_; }
  const std::string& query() const { return query_; }
  // Without the "#".
  const std::string& fragment() const { return fragment_; }
  bool hasFragment() const { return hasFragment_; }
  std::string withoutFragment() const;
  bool isHttp() const { return scheme_ == "http" || scheme_ == "https"; }
  WebOrigin origin() const;

 private:
  std::string text_;
  std::string scheme_;
  std::string host_;
  uint16_t port_ = 0;
  std::string path_;
  std::string query_;
  std::string fragment_;
  bool hasFragment_ = false;
  bool opaque_ = false;  // kept as written, not parsed into host and path
};

}  // namespace platform
