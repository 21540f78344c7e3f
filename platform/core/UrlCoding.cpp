/*
 * Percent-codes URL text and decodes it again. Both encoders run one byte loop and differ only in
 * the test for bytes that stay as they are. On the way back, urlDecode settles text without
 * escapes itself, and otherwise turns plus signs into blanks and leaves the rest to percentDecode,
 * which gives up at the first bad escape.
 */
#include "platform/core/UrlCoding.h"

#include "platform/core/Text.h"

namespace platform {
namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool isReserved(unsigned char c) { return std::string_view("!*'();:@&=+$,/?#[]").find(static_cast<char>(c)) != std::string_view::npos; }

template <typename Keep>
std::string encodeWith(std::string_view text, Keep keep) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, so that byte 0xC3 gives the indexes 12 and 3 below; a negative char would index
    // before kHex.
    auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string urlEncode(std::string_view text) {
  return encodeWith(text, [](unsigned char c) { return isUnreserved(c) || isReserved(c); });
}

std::string urlEncodeComponent(std::string_view text) { return encodeWith(text, isUnreserved); }

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape takes three bytes: in "a%4" at i = 1 only two are left, so this fails before
    // reading past the end.
    if (text.size() - i < 3) return std::nullopt;
    int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Checked on the whole result, since one character may span several escapes: "%C3%A9" passes,
  // "%C3" alone does not.
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

std::optional<std::string> urlDecode(std::string_view text) {
  // Most values carry no escapes: they are checked, not rebuilt byte by byte. Plain ASCII
  // without '%' or '+', the usual case, needs no further look.
  bool plainAscii = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || c == '%' || c == '+') {
      plainAscii = false;
      break;
    }
  }
  if (plainAscii) return std::string(text);
  if (text.find_first_of("%+") == std::string_view::npos) {
    if (!isValidUtf8(text)) return std::nullopt;
    return std::string(text);
  }
  // Blanks go in before decoding, so an escaped plus, "%2B", still comes out as '+'.
  return percentDecode(replaceAll(text, "+", " "));
}

}  // namespace platform
