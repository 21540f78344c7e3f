/*
 * Text helpers over byte strings held as UTF-8: splitting and joining, ASCII case folding,
 * searching, trimming, conversion to and from UTF-16, and printf-like formatting. decodeUtf8
 * decides what counts as valid; walkUtf16 uses it to count UTF-16 units, and the length, substring
 * and padding functions build on that walk. formatArgs parses each conversion of a pattern into a
 * Spec, asks the FormatArg for the form it needs, and renders it through cFormat, appendDecimal or
 * padText.
 */
#include "platform/core/Text.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/core/Numbers.h"

namespace platform {
namespace {

// The header's folding, so every comparison here folds as the inline ones do.
constexpr char lowerAscii(char c) { return textDetail::foldAscii(c); }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }


// Decodes one code point of strict UTF-8 at text[i]. Returns the sequence length, or
// 0 when the bytes there do not form a valid sequence.
size_t decodeUtf8(std::string_view text, size_t i, char32_t& cp) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  // i must lie inside the text. cp may hold a partial value when 0 is returned, so callers look at
  // the length first.
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len;
  // The smallest code point that needs this length; the check at the end refuses longer spellings,
  // such as C0 80 for U+0000.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    // C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Lead bytes F5 to F7 pass the tests above and are refused here, being above 0x10FFFF.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// The one walker over UTF-8 in UTF-16 units. Calls visit(byteOffset, byteLength,
// unitOffset, unitLength) for each character; stops when visit returns false. An
// invalid byte is a one-unit, one-byte character.
template <typename Visit>
void walkUtf16(std::string_view text, Visit visit) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t len = decodeUtf8(text, i, cp);
    size_t w = 1;
    // Stepping over a single bad byte keeps the walk moving and lets it pick up the next valid
    // character.
    if (len == 0) len = 1;
    else if (cp >= 0x10000) w = 2;
    if (!visit(i, len, units, w)) return;
    i += len;
    units += w;
  }
}

bool isUnicodeSpace(char32_t cp) {
  return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Byte length of the white space (ASCII or Unicode) that starts at i; 0 when none.
size_t spaceAt(std::string_view text, size_t i) {
  if (isAsciiSpace(text[i])) return 1;
  char32_t cp = 0;
  size_t len = decodeUtf8(text, i, cp);
  return (len > 1 && isUnicodeSpace(cp)) ? len : 0;
}

// Replaces from left to right, searching only the original text, so inserted text is not matched
// again: aaa with aa -> b gives ba. An empty `from` would match without moving on, hence the early
// return. `find` must return a position at or after the one it is given, or npos.
template <typename Find>
std::string replaceWith(std::string_view text, std::string_view from, std::string_view to, Find find) {
  if (from.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = find(text, from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

// ---- splitting and joining ----

std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> out;
  // An empty separator would be found at every position without moving on.
  if (separator.empty()) {
    out.emplace_back(text);
    return out;
  }
  // n separators give n + 1 pieces: a,,b split at a comma gives a, an empty piece and b, and an
  // empty text gives one empty piece.
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(separator, pos);
    if (hit == std::string_view::npos) {
      out.emplace_back(text.substr(pos));
      return out;
    }
    out.emplace_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
}

std::vector<std::string> splitNonEmpty(std::string_view text, std::string_view separator) {
  std::vector<std::string> out = split(text, separator);
  std::erase_if(out, [](const std::string& s) { return s.empty(); });
  return out;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out.append(separator);
    out.append(pieces[i]);
  }
  return out;
}

// ---- comparison ----

int compareIgnoringCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes of 0x80 and above sort after ASCII whether or not char is
    // signed.
    auto x = static_cast<unsigned char>(lowerAscii(a[i]));
    auto y = static_cast<unsigned char>(lowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The size test comes first because the subtraction would wrap for a suffix longer than the text.
bool hasSuffixIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool contains(std::string_view text, std::string_view needle) {
  return !needle.empty() && text.find(needle) != std::string_view::npos;
}

bool containsIgnoringCase(std::string_view text, std::string_view needle) {
  return findIgnoringCase(text, needle) != std::string_view::npos;
}

size_t findIgnoringCase(std::string_view text, std::string_view needle, size_t from) {
  if (needle.empty() || from > text.size() || needle.size() > text.size() - from) return std::string_view::npos;
  // Only where the first letter matches is the rest compared: a header value is searched
  // at every request.
  const char first = lowerAscii(needle.front());
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (lowerAscii(text[i]) == first && equalsIgnoringCase(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  return replaceWith(text, from, to, [](std::string_view t, std::string_view f, size_t p) { return t.find(f, p); });
}

std::string replaceAllIgnoringCase(std::string_view text, std::string_view from, std::string_view to) {
  return replaceWith(text, from, to, [](std::string_view t, std::string_view f, size_t p) {
    return findIgnoringCase(t, f, p);
  });
}

std::string toUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAscii(c);
  return out;
}

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// Returns text itself when it has no upper-case ASCII letter, leaving storage alone; otherwise a
// view of storage. The result is valid only while the one it views lives unchanged.
std::string_view lowerAsciiView(std::string_view text, std::string& storage) {
  // Eight bytes at a time up to the first chunk with an upper-case letter: a byte in
  // 'A'-'Z' sets its high bit in `upper` (the sums never carry into the next byte).
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    uint64_t x = 0;
    // memcpy allows any alignment, and byte order does not matter because `upper` is only tested
    // for zero.
    std::memcpy(&x, text.data() + i, sizeof x);
    const uint64_t low = x & ~kHighBits;
    // Per byte, the first sum reaches 0x80 from A up and the second from [ up: A (0x41) gives 0x80
    // and 0x66 and is marked, [ (0x5B) gives 0x9A and 0x80 and is not. ~x drops non-ASCII bytes,
    // whose low bits may look like a letter. The largest sum is 0x7F + 0x3F = 0xBE.
    const uint64_t upper = (low + kOnes * (0x80 - 'A')) & ~(low + kOnes * (0x80 - 'Z' - 1)) & ~x & kHighBits;
    if (upper != 0) break;
  }
  for (; i < text.size(); ++i) {
    if (text[i] < 'A' || text[i] > 'Z') continue;
    storage.assign(text);
    for (size_t k = i; k < storage.size(); ++k) storage[k] = lowerAscii(storage[k]);
    return storage;
  }
  return text;
}

std::string trimWhitespace(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t n = spaceAt(text, start);
    if (n == 0) break;
    start += n;
  }
  // Text that ends in a plain ASCII character (the usual case) ends there: no space, not
  // even a multi-byte one, takes in an ASCII byte.
  if (start < text.size() && static_cast<unsigned char>(text.back()) < 0x80 && !isAsciiSpace(text.back())) {
    return std::string(text.substr(start));
  }
  // Scan forwards for the end of the last non-space character, so multi-byte
  // spaces are recognised at their first byte.
  size_t end = start;
  for (size_t i = start; i < text.size();) {
    size_t n = spaceAt(text, i);
    if (n == 0) {
      char32_t cp = 0;
      size_t len = decodeUtf8(text, i, cp);
      i += len ? len : 1;
      // `end` moves only past non-space characters, so inner spaces stay and trailing ones fall
      // away: in " a b " start is 1 and end is 4. Text of spaces alone leaves both at its size.
      end = i;
    } else {
      i += n;
    }
  }
  return std::string(text.substr(start, end - start));
}

// ---- UTF-8 and UTF-16 ----

bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t len = decodeUtf8(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> stringFromUtf8(std::span<const uint8_t> bytes) {
  std::string s(bytes.begin(), bytes.end());
  if (!isValidUtf8(s)) return std::nullopt;
  return s;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<std::u16string> utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t len = decodeUtf8(text, i, cp);
    if (len == 0) return std::nullopt;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: 0xF600 >> 10 = 0x3D gives D83D, and the low ten bits, 0x200, give
      // DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

// An unpaired surrogate refuses the whole text instead of becoming U+FFFD. The ++i below consumes
// the low half of a pair.
std::optional<std::string> utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      u = 0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    }
    appendUtf8(out, u);
  }
  return out;
}

size_t utf16Length(std::string_view text) {
  size_t total = 0;
  walkUtf16(text, [&](size_t, size_t, size_t, size_t w) {
    total += w;
    return true;
  });
  return total;
}

// An index inside a surrogate pair goes back to the start of that character, and one past the end
// gives text.size(). In the text a, U+1F600, b, index 2 gives byte 1 and index 3 gives byte 5.
size_t utf8OffsetOfUtf16Index(std::string_view text, size_t utf16Index) {
  size_t offset = text.size();
  walkUtf16(text, [&](size_t at, size_t, size_t unit, size_t w) {
    if (unit + w > utf16Index) {
      offset = at;
      return false;
    }
    return true;
  });
  return offset;
}

// Characters are never split: a start inside a surrogate pair moves past it and an end inside one
// moves before it, so the result can have fewer units than asked for. A start at or beyond the end
// gives an empty string.
std::string utf16Substring(std::string_view text, size_t start, size_t length) {
  // Saturates, since utf16Suffix passes SIZE_MAX as the length.
  size_t end = length > SIZE_MAX - start ? SIZE_MAX : start + length;
  size_t from = text.size(), to = text.size();
  bool begun = false;
  walkUtf16(text, [&](size_t at, size_t, size_t unit, size_t w) {
    if (!begun && unit >= start) {
      begun = true;
      from = at;
    }
    if (unit + w > end) {
      to = at;
      return false;
    }
    return true;
  });
  if (!begun || to < from) return {};
  return std::string(text.substr(from, to - from));
}

std::string utf16Prefix(std::string_view text, size_t units) {
  return std::string(text.substr(0, utf8OffsetOfUtf16Index(text, units)));
}

std::string utf16Suffix(std::string_view text, size_t start) { return utf16Substring(text, start, SIZE_MAX); }

// ---- formatting ----

std::string FormatArg::objectText() const {
  switch (kind_) {
    case Kind::Null: return "(null)";
    case Kind::Value: return value_->description();
    case Kind::Text: return std::string(text_);
    case Kind::Signed:
    case Kind::Bool: return std::to_string(signed_);
    case Kind::Unsigned: return std::to_string(unsigned_);
    case Kind::Real: return numberText(real_);
  }
  return {};
}

int64_t FormatArg::asSigned() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Value: return value_->longLongValue();
    case Kind::Text: return longLongValue(text_);
    case Kind::Signed:
    case Kind::Bool: return signed_;
    case Kind::Unsigned: return static_cast<int64_t>(unsigned_);
    // Goes through Value so that a bare real converts just as one held in a Value does.
    case Kind::Real: return Value(real_).longLongValue();
  }
  return 0;
}

// An unsigned argument skips asSigned; the rest wrap modulo 2^64, so -1 becomes the largest
// uint64_t.
uint64_t FormatArg::asUnsigned() const {
  return kind_ == Kind::Unsigned ? unsigned_ : static_cast<uint64_t>(asSigned());
}

double FormatArg::asReal() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Value: return value_->doubleValue();
    case Kind::Text: return doubleValue(text_);
    case Kind::Signed:
    case Kind::Bool: return static_cast<double>(signed_);
    case Kind::Unsigned: return static_cast<double>(unsigned_);
    case Kind::Real: return real_;
  }
  return 0;
}

namespace {

struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  bool wide = false;  // l, ll, q, z, t or j given
  char conversion = 0;
};

// Renders one numeric conversion through snprintf, with a format we built ourselves
// from checked parts, so the C format string never comes from outside.
template <typename T>
std::string cFormat(const Spec& s, const char* length, char conv, T value) {
  // Flag -, width 8 and precision 3 with ll and d build %-8.3lld. The type T must fit length and
  // conv, because snprintf cannot check it.
  std::string f = "%" + s.flags;
  if (s.width >= 0) f += std::to_string(s.width);
  if (s.precision >= 0) f += "." + std::to_string(s.precision);
  f += length;
  f += conv;
  // Most numbers fit a small buffer: one pass; a longer one is measured first.
  char small[64];
  int n = std::snprintf(small, sizeof small, f.c_str(), value);
  if (n <= 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  // n leaves out the closing NUL, which needs room in the buffer and is cut off again afterwards.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), f.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

// A plain decimal conversion (no flags, width or precision), as snprintf writes it.
template <typename T>
void appendDecimal(std::string& out, T value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Pads text to the width in UTF-16 units, as the platform counts string widths.
std::string padText(std::string text, const Spec& s) {
  // Precision cuts before width pads: %5.2s of abc gives three spaces and ab. Text wider than the
  // width stays whole, and of the flags only - counts here.
  if (s.precision >= 0) text = utf16Prefix(text, static_cast<size_t>(s.precision));
  if (s.width < 0) return text;
  size_t len = utf16Length(text);
  if (len >= static_cast<size_t>(s.width)) return text;
  std::string pad(static_cast<size_t>(s.width) - len, ' ');
  return s.flags.find('-') != std::string::npos ? text + pad : pad + text;
}

// Reads all the digits but stops adding them once n reaches 100000, so n stays at or below 999999
// and cannot overflow. Without a digit it gives 0, which makes %.f the same as %.0f.
int readNumber(std::string_view p, size_t& i) {
  int n = 0;
  while (i < p.size() && p[i] >= '0' && p[i] <= '9') {
    if (n < 100000) n = n * 10 + (p[i] - '0');
    ++i;
  }
  return n;
}

}  // namespace

std::string formatArgs(std::string_view p, std::span<const FormatArg> args) {
  // Used for arguments the caller did not pass: %@ prints (null) and %d prints 0. Arguments left
  // over are ignored.
  static const FormatArg kMissing(nullptr);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < p.size();) {
    if (p[i] != '%') {
      size_t pct = p.find('%', i);
      if (pct == std::string_view::npos) pct = p.size();
      out.append(p.substr(i, pct - i));
      i = pct;
      continue;
    }
    size_t start = i++;
    Spec s;
    while (i < p.size() && std::string_view("-+ 0#").find(p[i]) != std::string_view::npos) s.flags += p[i++];
    if (i < p.size() && p[i] >= '0' && p[i] <= '9') s.width = readNumber(p, i);
    if (i < p.size() && p[i] == '.') {
      ++i;
      s.precision = readNumber(p, i);
    }
    // Arguments hold their own type, so the length letters pick no C type; they only decide the
    // 32-bit wrap below.
    while (i < p.size() && std::string_view("hlqztjL").find(p[i]) != std::string_view::npos) {
      if (p[i] != 'h') s.wide = true;
      ++i;
    }
    if (i >= p.size()) {
      out.append(p.substr(start));
      break;
    }
    s.conversion = p[i++];
    if (s.conversion == '%') {
      out += '%';
      continue;
    }
    static const std::string_view kKnown = "@sdiuxXocfFeEgGaA";
    // An unknown conversion is copied out as it stands and uses up no argument.
    if (kKnown.find(s.conversion) == std::string_view::npos) {
      out.append(p.substr(start, i - start));
      continue;
    }
    const FormatArg& a = next < args.size() ? args[next] : kMissing;
    ++next;
    switch (s.conversion) {
      case '@':
      case 's': out += padText(a.objectText(), s); break;
      case 'd':
      case 'i':
        if (s.flags.empty() && s.width < 0 && s.precision < 0) {
          appendDecimal(out, static_cast<long long>(a.asSigned()));
        } else {
          out += cFormat(s, "ll", 'd', static_cast<long long>(a.asSigned()));
        }
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        uint64_t v = a.asUnsigned();
        // A negative int printed unsigned wraps at 32 bits, as C does for an int argument.
        if (!s.wide && a.kind() != FormatArg::Kind::Unsigned) {
          int64_t sv = a.asSigned();
          // -1 with %x gives ffffffff, with %lx sixteen f; a value below INT32_MIN keeps all 64
          // bits.
          if (sv < 0 && sv >= INT32_MIN) v = static_cast<uint32_t>(sv);
        }
        if (s.conversion == 'u' && s.flags.empty() && s.width < 0 && s.precision < 0) {
          appendDecimal(out, static_cast<unsigned long long>(v));
        } else {
          out += cFormat(s, "ll", s.conversion, static_cast<unsigned long long>(v));
        }
        break;
      }
      case 'c': {
        std::string ch;
        int64_t cp = a.asSigned();
        appendUtf8(ch, cp < 0 || cp > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(cp));
        // The precision is left out so that %.0c still prints its character.
        out += padText(ch, Spec{s.flags, s.width, -1, false, 'c'});
        break;
      }
      // Floating-point conversions. The length is empty, even after L, because the value is a
      // double.
      default: out += cFormat(s, "", s.conversion, a.asReal()); break;
    }
  }
  return out;
}

}  // namespace platform
