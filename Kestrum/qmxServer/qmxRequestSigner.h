#pragma once
// qmxRequestSigner: page signatures and the page cookie of the local HTTP servers.
//
// A local page URL is signed with HMAC-SHA256 under a secret made at launch (never stored,
// never logged). The signature goes in the query parameter "QMXREQUESTCRC" as 64 lower-case
// hexadecimal digits. What is signed is the URL's path and query as the server receives
// them, in a canonical form so that a client's re-escaping does not break it:
//
//   message = canon(path) "?" canon(piece 1) "&" canon(piece 2) ...
//
// - path: the text from the first "/" after the authority (or from the start of a relative
//   URL) up to "?" or "#"; "/" when empty.
// - pieces: the query (after the first "?", up to "#") split at "&"; empty pieces and every
//   piece whose key (the text before its first "=", unescaped) is "QMXREQUESTCRC" in any
//   case are left out; the others keep their order.
// - canon: each "%XX" escape is unescaped to its byte, then every byte outside
//   A-Z a-z 0-9 "-" "." "_" "~" is written as "%XX" (upper-case hex), except a literal "+"
//   and the "=" that separates a piece's key, which stay as they are.
//   So "/a b" and "/a%20b" sign alike, while "+" and "%2B" do not.
//
// A GET of a page whose URL carries a correct signature receives the page cookie
// (kCookieName = per-launch token; Path=/; HttpOnly; SameSite=Strict); every "/req..."
// command must bring it back. The token is random, made at launch, and unrelated to the
// signing secret.
//
// Threads: any thread; the secret and the token are made once, on first use.

#include <string>
#include <string_view>

class qmxRequestSigner {
 public:
  static constexpr std::string_view kCookieName = "QMXPAGETOKEN";
  static constexpr std::string_view kSignatureKey = "QMXREQUESTCRC";

  qmxRequestSigner() = delete;

  // `url` with "QMXREQUESTCRC" added (any earlier one replaced, placed last in the query,
  // before a "#" fragment). Only local URLs are signed: relative ones ("/a.htm", "a.htm")
  // and those whose host is 127.0.0.1 or localhost; any other URL comes back unchanged.
  static std::string signLocalUrl(std::string_view url);
  // The signature of a request target (path and query as in the request line).
  static std::string signatureOf(std::string_view target);
  // True when the target's "QMXREQUESTCRC" is the signature of the rest of it.
  static bool isSignedTarget(std::string_view target);

  // The value of the "Set-Cookie" header a correctly signed page load gets.
  static std::string setCookieValue();
  // True when a "Cookie" header value carries the page cookie with this launch's token.
  static bool hasPageCookie(std::string_view cookieHeader);
};
