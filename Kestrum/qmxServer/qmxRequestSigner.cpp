#include "Kestrum/qmxServer/qmxRequestSigner.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/Text.h"
#include "platform/security/Hex.h"
#include "platform/security/Hmac.h"
#include "platform/security/SecureRandom.h"

namespace {

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A word at a time: every page command's cookie header is looked at.
bool isPlainAscii(std::string_view text) {
  uint64_t bits = 0;
  size_t at = 0;
  for (; at + sizeof bits <= text.size(); at += sizeof bits) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    bits |= word;
  }
  for (; at < text.size(); ++at) bits |= static_cast<unsigned char>(text[at]);
  return (bits & 0x8080808080808080ULL) == 0;
}

constexpr size_t kSecretBytes = 32;

struct LaunchSecrets {
  std::string key;    // signs page URLs
  std::string token;  // the page cookie's value
};

std::string randomHex(size_t bytes) {
  auto random = platform::SecureRandom::bytes(bytes);
  return random ? platform::toHex(*random, platform::HexCase::Lower) : std::string();
}

// Made once per launch. Without the kernel's randomness both stay empty, and then nothing
// verifies and no cookie matches: the commands are refused rather than guessable.
const LaunchSecrets& launchSecrets() {
  static const LaunchSecrets secrets{randomHex(kSecretBytes), randomHex(kSecretBytes)};
  return secrets;
}

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendEscaped(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// The canonical form of a path or of one side of a query piece (see the header).
std::string canon(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      const auto byte = static_cast<unsigned char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      if (isUnreserved(byte)) {
        out += static_cast<char>(byte);
      } else {
        appendEscaped(out, byte);
      }
      i += 2;
    } else if (c == '+' || isUnreserved(static_cast<unsigned char>(c))) {
      out += c;
    } else {
      appendEscaped(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::string canonPiece(std::string_view piece) {
  const size_t eq = piece.find('=');
  if (eq == std::string_view::npos) return canon(piece);
  return canon(piece.substr(0, eq)) + "=" + canon(piece.substr(eq + 1));
}

// The key of a query piece with its escapes undone (a "+" stays), for the reserved-key test.
std::string pieceKey(std::string_view piece) {
  const std::string_view key = piece.substr(0, piece.find('='));
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    if (key[i] == '%' && i + 2 < key.size() && hexDigit(key[i + 1]) >= 0 && hexDigit(key[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(key[i + 1]) * 16 + hexDigit(key[i + 2]));
      i += 2;
    } else {
      out += key[i];
    }
  }
  return out;
}

bool isSignaturePiece(std::string_view piece) {
  return platform::equalsIgnoringCase(pieceKey(piece), qmxRequestSigner::kSignatureKey);
}

// A target split at its first "?" (a "#" and what follows are not part of it).
struct Target {
  std::string_view path;
  std::string_view query;
};

Target splitTarget(std::string_view target) {
  target = target.substr(0, target.find('#'));
  const size_t q = target.find('?');
  if (q == std::string_view::npos) return {target, {}};
  return {target.substr(0, q), target.substr(q + 1)};
}

std::string signedMessage(std::string_view target) {
  const Target parts = splitTarget(target);
  std::string message = parts.path.empty() ? std::string("/") : canon(parts.path);
  if (!parts.path.empty() && parts.path.front() != '/') message = "/" + message;
  message += '?';
  bool first = true;
  for (const std::string& piece : platform::split(parts.query, "&")) {
    if (piece.empty() || isSignaturePiece(piece)) continue;
    if (!first) message += '&';
    message += canonPiece(piece);
    first = false;
  }
  return message;
}

// Where the path of `url` starts, or nothing when the URL is not one of ours to sign.
std::optional<size_t> localPathStart(std::string_view url) {
  const size_t scheme = url.find("://");
  const size_t firstDelimiter = url.find_first_of("/?#");
  const size_t colon = url.find(':');
  if (scheme == std::string_view::npos || scheme > firstDelimiter) {
    // Relative: a "name:" before any "/" would be some other scheme (mailto:, javascript:).
    if (colon != std::string_view::npos && colon < firstDelimiter) return std::nullopt;
    if (platform::hasPrefix(url, "//")) return std::nullopt;
    return 0;
  }
  const std::string_view schemeName = url.substr(0, scheme);
  if (!platform::equalsIgnoringCase(schemeName, "http") && !platform::equalsIgnoringCase(schemeName, "https")) {
    return std::nullopt;
  }
  const size_t authorityStart = scheme + 3;
  size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  std::string_view host = url.substr(authorityStart, authorityEnd - authorityStart);
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
  host = host.substr(0, host.find(':'));
  if (host != "127.0.0.1" && !platform::equalsIgnoringCase(host, "localhost")) return std::nullopt;
  return authorityEnd;
}

}  // namespace

std::string qmxRequestSigner::signatureOf(std::string_view target) {
  const LaunchSecrets& secrets = launchSecrets();
  if (secrets.key.empty()) return {};
  return platform::Hmac::sha256Hex(secrets.key, signedMessage(target));
}

std::string qmxRequestSigner::signLocalUrl(std::string_view url) {
  const std::optional<size_t> pathStart = localPathStart(url);
  if (!pathStart) return std::string(url);
  const size_t hash = url.find('#', *pathStart);
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view{} : url.substr(hash);
  const std::string_view target = url.substr(*pathStart, hash == std::string_view::npos ? url.npos : hash - *pathStart);
  const std::string signature = signatureOf(target);
  if (signature.empty()) return std::string(url);

  const Target parts = splitTarget(target);
  std::string query;
  for (const std::string& piece : platform::split(parts.query, "&")) {
    if (piece.empty() || isSignaturePiece(piece)) continue;
    query += piece;
    query += '&';
  }
  query += std::string(kSignatureKey) + "=" + signature;

  std::string out(url.substr(0, *pathStart));
  out += parts.path;
  out += '?';
  out += query;
  out += fragment;
  return out;
}

bool qmxRequestSigner::isSignedTarget(std::string_view target) {
  std::optional<std::string> given;
  for (const std::string& piece : platform::split(splitTarget(target).query, "&")) {
    if (piece.empty() || !isSignaturePiece(piece)) continue;
    // Two signatures in one URL are not ours: signLocalUrl writes exactly one.
    if (given) return false;
    const size_t eq = piece.find('=');
    given = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
  }
  // Most page loads carry no signature: the digest is worked out only for one that does.
  if (!given) return false;
  const std::string expected = signatureOf(target);
  return !expected.empty() && platform::Hmac::constantTimeEqual(*given, expected);
}

std::string qmxRequestSigner::setCookieValue() {
  return std::string(kCookieName) + "=" + launchSecrets().token + "; Path=/; HttpOnly; SameSite=Strict";
}

bool qmxRequestSigner::hasPageCookie(std::string_view cookieHeader) {
  const std::string& token = launchSecrets().token;
  if (token.empty()) return false;
  bool found = false;
  const bool plainHeader = isPlainAscii(cookieHeader);
  for (size_t start = 0; start <= cookieHeader.size();) {
    size_t end = cookieHeader.find(';', start);
    if (end == std::string_view::npos) end = cookieHeader.size();
    const std::string_view pair = cookieHeader.substr(start, end - start);
    start = end + 1;
    // Pairs are plain ASCII as a rule, trimmed in place; others by the full space rules.
    std::string trimmed;
    std::string_view item = pair;
    if (plainHeader || isPlainAscii(pair)) {
      while (!item.empty() && isAsciiSpace(item.front())) item.remove_prefix(1);
      while (!item.empty() && isAsciiSpace(item.back())) item.remove_suffix(1);
    } else {
      trimmed = platform::trimWhitespace(pair);
      item = trimmed;
    }
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos || item.substr(0, eq) != kCookieName) continue;
    // Every cookie of that name is compared, so a stale one from an earlier launch sent
    // alongside does not hide the current one.
    if (platform::Hmac::constantTimeEqual(item.substr(eq + 1), token)) found = true;
  }
  return found;
}
