/*
 * Turns the bytes of a strings table into a Dictionary whose values are strings. Bytes that start
 * with "bplist" go straight to the property list reader; all others are decoded to UTF-8 first and
 * then go to that reader, when they look like XML, or to the Parser. A failure at one step makes
 * the whole call give nothing. The Parser holds only a view and a cursor, so the text must outlive
 * it.
 */
#include "platform/core/StringsTable.h"

#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"

namespace platform {
namespace {

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : t_(text) {}

  // An entry is a key, an optional = with a value, then a semicolon. The end of the text counts as
  // success only between entries: "a" = "b"; c; gives a -> b and c -> c, while c without its
  // semicolon fails.
  std::optional<Dictionary> run() {
    Dictionary out;
    for (;;) {
      if (!skipBlank()) return std::nullopt;
      if (i_ >= t_.size()) return out;
      auto key = word();
      if (!key || !skipBlank()) return std::nullopt;
      std::string value = *key;
      if (peek() == '=') {
        ++i_;
        if (!skipBlank()) return std::nullopt;
        auto v = word();
        if (!v || !skipBlank()) return std::nullopt;
        value = std::move(*v);
      }
      if (peek() != ';') return std::nullopt;
      ++i_;
      out.set(std::move(*key), Value(std::move(value)));
    }
  }

 private:
  // The end of the text reads as a NUL, which matches none of the quote, = or semicolon tests, so
  // a cut-off entry fails there without bounds checks of its own.
  char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }

  // Skips white space and comments; false on an unterminated block comment.
  bool skipBlank() {
    while (i_ < t_.size()) {
      char c = t_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (t_.substr(i_, 2) == "//") {
        size_t nl = t_.find_first_of("\r\n", i_);
        i_ = nl == std::string_view::npos ? t_.size() : nl;
      } else if (t_.substr(i_, 2) == "/*") {
        // The search starts behind both opening characters, so their star cannot also serve as the
        // star of the closing pair.
        size_t end = t_.find("*/", i_ + 2);
        if (end == std::string_view::npos) return false;
        i_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  // Nothing means that no word starts here, such as at a stray =; an empty quoted string is a word
  // and gives an empty string.
  std::optional<std::string> word() {
    if (peek() == '"') return quoted();
    size_t start = i_;
    while (i_ < t_.size() && isWordChar(t_[i_])) {
      // A comment right after a word ends it.
      if (t_[i_] == '/' && i_ + 1 < t_.size() && (t_[i_ + 1] == '/' || t_[i_ + 1] == '*')) break;
      ++i_;
    }
    if (i_ == start) return std::nullopt;
    return std::string(t_.substr(start, i_ - start));
  }

  std::optional<std::string> quoted() {
    ++i_;  // opening quote
    std::string out;
    char16_t pendingHigh = 0;  // a high surrogate escape waiting for its low half
    // Each path that adds other text calls this first, so the U+FFFD for an unpaired high half
    // lands ahead of what follows it.
    auto flushHigh = [&] {
      if (pendingHigh) appendUtf8(out, 0xFFFD);
      pendingHigh = 0;
    };
    while (i_ < t_.size()) {
      char c = t_[i_++];
      if (c == '"') {
        flushHigh();
        return out;
      }
      if (c != '\\') {
        flushHigh();
        out += c;
        continue;
      }
      if (i_ >= t_.size()) return std::nullopt;
      char e = t_[i_++];
      if (e == 'U' || e == 'u') {
        char32_t cp = 0;
        int n = 0;
        for (; n < 4 && i_ < t_.size() && hexDigit(t_[i_]) >= 0; ++n) cp = cp * 16 + static_cast<char32_t>(hexDigit(t_[i_++]));
        if (n == 0) {
          flushHigh();
          out += e;  // "\U" without digits stands for the letter
          continue;
        }
        if (cp >= 0xDC00 && cp <= 0xDFFF && pendingHigh) {
          // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (cp - 0xDC00));
          pendingHigh = 0;
        } else {
          flushHigh();
          if (cp >= 0xD800 && cp <= 0xDBFF) pendingHigh = static_cast<char16_t>(cp);
          else appendUtf8(out, cp);  // a lone low surrogate becomes U+FFFD
        }
        continue;
      }
      flushHigh();
      if (e >= '0' && e <= '7') {
        char32_t cp = static_cast<char32_t>(e - '0');
        // \101 runs 1, 8, 65 and gives A. Three digits reach at most 511, and the result is a code
        // point, so \377 becomes U+00FF in two bytes.
        for (int n = 1; n < 3 && i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '7'; ++n) cp = cp * 8 + (t_[i_++] - '0');
        appendUtf8(out, cp);
        continue;
      }
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        default: out += e; break;  // \" \\ \' and anything else stand for themselves
      }
    }
    return std::nullopt;  // unterminated
  }

  std::string_view t_;
  size_t i_ = 0;
};

std::optional<std::string> decodeUtf16(std::span<const uint8_t> b, bool bigEndian) {
  if (b.size() % 2) return std::nullopt;
  std::u16string u;
  u.reserve(b.size() / 2);
  for (size_t i = 0; i < b.size(); i += 2) {
    u += bigEndian ? static_cast<char16_t>(b[i] << 8 | b[i + 1]) : static_cast<char16_t>(b[i + 1] << 8 | b[i]);
  }
  return utf8FromUtf16(u);
}

// Marks are tested before the zero-byte guess, and are cut off since the parser would refuse them
// as text outside an entry. Without one the first two bytes decide: 22 00 is a little-endian
// quote, 00 22 a big-endian one.
std::optional<std::string> decodeText(std::span<const uint8_t> b) {
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return decodeUtf16(b.subspan(2), false);
  if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return decodeUtf16(b.subspan(2), true);
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return stringFromUtf8(b.subspan(3));
  // UTF-16 without a mark: plain-text strings files never hold zero bytes otherwise.
  if (b.size() >= 2 && b[0] == 0 && b[1] != 0) return decodeUtf16(b, true);
  if (b.size() >= 2 && b[0] != 0 && b[1] == 0) return decodeUtf16(b, false);
  return stringFromUtf8(b);
}

// A strings table in text form cannot begin with <, which starts neither a word nor a comment, so
// this test takes no valid one away from the parser.
bool looksLikePropertyList(std::string_view text) {
  size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos) return false;
  text.remove_prefix(i);
  return text.starts_with("<?xml") || text.starts_with("<plist") || text.starts_with("<!DOCTYPE");
}

// One value of another kind, such as a nested dictionary, refuses the table; an empty dictionary
// passes.
std::optional<Dictionary> stringsOnly(std::optional<Dictionary> d) {
  if (!d) return std::nullopt;
  for (const auto& entry : *d) {
    if (!entry.second.isString()) return std::nullopt;
  }
  return d;
}

}  // namespace

std::optional<Dictionary> StringsTable::parseText(std::string_view text) { return Parser(text).run(); }

std::optional<Dictionary> StringsTable::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() > kMaxBytes) return std::nullopt;
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (raw.starts_with("bplist")) return stringsOnly(PropertyList::dictionaryFromBytes(bytes));
  auto text = decodeText(bytes);
  if (!text) return std::nullopt;
  if (looksLikePropertyList(*text)) {
    auto b = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text->data()), text->size());
    return stringsOnly(PropertyList::dictionaryFromBytes(b));
  }
  return parseText(*text);
}

std::optional<Dictionary> StringsTable::fromFile(const std::string& path) {
  auto data = FileUtil::readFile(path, kMaxBytes);
  if (!data) return std::nullopt;
  return parse(std::span<const uint8_t>(*data));
}

}  // namespace platform
