#pragma once
// Text rules shared by every layer. Text is UTF-8 in std::string; where the system
// counts characters it counts UTF-16 units, as the device platform does, but no
// function here ever cuts inside a character (a code point or a surrogate pair).
// Case folding is ASCII only: "A"-"Z" and "a"-"z" match, every other byte compares
// as itself. The system compares keys, names and markers that are ASCII; folding
// Unicode case would make the result depend on a locale table we do not ship.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace platform {

// ---- splitting and joining ----

// Splits at every occurrence of the separator, keeping empty pieces:
// "" gives {""}, "|a||b|" at "|" gives {"", "a", "", "b", ""}.
// An empty separator gives the whole text as one piece.
std::vector<std::string> split(std::string_view text, std::string_view separator);
// The same with every empty piece dropped: "" gives {}, "|a||b|" gives {"a", "b"}.
std::vector<std::string> splitNonEmpty(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);

// ---- comparison (ASCII case folding) ----

// <0, 0 or >0 like strcmp, comparing bytes after folding ASCII letters to lower case.
int compareIgnoringCase(std::string_view a, std::string_view b);

// Inline, as they run for every header field of every request a local server answers.
namespace textDetail {
constexpr char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Same-sized texts equal after folding.
inline bool equalFolded(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}
}  // namespace textDetail

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && textDetail::equalFolded(a, b);
}

inline bool hasPrefix(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
inline bool hasSuffix(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }
inline bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && textDetail::equalFolded(text.substr(0, prefix.size()), prefix);
}
bool hasSuffixIgnoringCase(std::string_view text, std::string_view suffix);

// An empty needle is never contained (the platform's range search finds nothing).
bool contains(std::string_view text, std::string_view needle);
bool containsIgnoringCase(std::string_view text, std::string_view needle);
// Byte offset of the first occurrence at or after `from`; npos when none or the needle is empty.
size_t findIgnoringCase(std::string_view text, std::string_view needle, size_t from = 0);

// Replaces every non-overlapping occurrence, scanning left to right; the replacement
// is not scanned again. An empty `from` leaves the text unchanged.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string replaceAllIgnoringCase(std::string_view text, std::string_view from, std::string_view to);

std::string toUpperAscii(std::string_view text);
std::string toLowerAscii(std::string_view text);
// `text` in lower case as toLowerAscii gives it: `text` itself when it has no upper-case
// letter, else the lower-case copy, kept in `storage`.
std::string_view lowerAsciiView(std::string_view text, std::string& storage);

// Removes white space and line breaks at both ends: ASCII blanks (space, \t, \n, \v,
// \f, \r) and the Unicode spaces U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000.
std::string trimWhitespace(std::string_view text);

// ---- UTF-8 and UTF-16 ----

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);
// The bytes as text when they are valid UTF-8; nothing otherwise.
std::optional<std::string> stringFromUtf8(std::span<const uint8_t> bytes);
// UTF-16 of valid UTF-8; nothing for invalid UTF-8.
std::optional<std::u16string> utf16FromUtf8(std::string_view text);
// UTF-8 of UTF-16; nothing when a surrogate is unpaired.
std::optional<std::string> utf8FromUtf16(std::u16string_view text);
// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value above U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

// Length in UTF-16 units: 1 per code point below U+10000, 2 above. A byte that does
// not start a valid UTF-8 sequence counts as one unit (as U+FFFD would).
size_t utf16Length(std::string_view text);
// The characters that lie wholly inside the UTF-16 range [start, start + length):
// a character that begins before `start` or ends after the range is left out, so a
// surrogate pair is never split. Ranges beyond the end are clipped.
std::string utf16Substring(std::string_view text, size_t start, size_t length);
// utf16Substring(text, 0, units): at most `units` UTF-16 units, never half a pair.
std::string utf16Prefix(std::string_view text, size_t units);
// utf16Substring(text, start, rest).
std::string utf16Suffix(std::string_view text, size_t start);
// Byte offset in `text` of the character boundary at or before the UTF-16 index
// (text.size() when the index is at or past the end). The one walker behind the
// functions above; callers that cut text themselves use it too.
size_t utf8OffsetOfUtf16Index(std::string_view text, size_t utf16Index);

// ---- printf-style formatting ----

// One argument of format(). Holds a reference: use it only inside the call.
class FormatArg {
 public:
  enum class Kind { Null, Value, Text, Signed, Unsigned, Real, Bool };

  FormatArg(std::nullptr_t) {}
  FormatArg(const Value& v) : kind_(Kind::Value), value_(&v) {}
  FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
  FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
  // A null C string is printed as "(null)".
  FormatArg(const char* s) : kind_(s ? Kind::Text : Kind::Null), text_(s ? s : "") {}
  FormatArg(bool b) : kind_(Kind::Bool), signed_(b ? 1 : 0) {}
  FormatArg(char c) : kind_(Kind::Signed), signed_(c) {}
  template <std::signed_integral T>
  FormatArg(T i) : kind_(Kind::Signed), signed_(static_cast<int64_t>(i)) {}
  template <std::unsigned_integral T>
  FormatArg(T i) : kind_(Kind::Unsigned), unsigned_(static_cast<uint64_t>(i)) {}
  FormatArg(double d) : kind_(Kind::Real), real_(d) {}
  FormatArg(float f) : kind_(Kind::Real), real_(f) {}

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null || (kind_ == Kind::Value && value_->isNull()); }
  // "%@" text: strings as they are, integers in decimal, reals by numberText,
  // bools 1/0, a Value by its description, nothing as "(null)".
  std::string objectText() const;
  // Numeric readings for the integer and real conversions. Strings are read by the
  // platform's number readers; nothing reads as 0.
  int64_t asSigned() const;
  uint64_t asUnsigned() const;
  double asReal() const;

 private:
  Kind kind_ = Kind::Null;
  const Value* value_ = nullptr;
  std::string_view text_;
  int64_t signed_ = 0;
  uint64_t unsigned_ = 0;
  double real_ = 0;
};

// printf-style formatting with the platform's object conversion:
//   %@            objectText() of the argument ("(null)" for nothing)
//   %s            text (other kinds as for %@)
//   %d %i         signed integer (any length modifier h hh l ll q z t j is accepted;
//                 the value is never truncated to the modifier's width)
//   %u %x %X %o   unsigned; a negative argument wraps at 32 bits without a modifier
//                 of l/ll/q/z/j and at 64 bits with one, as C would
//   %c            a character given by its code point
//   %f %F %e %E %g %G %a %A   real, with flags, width and precision ("%.3f", "%08.2f")
//   %%            a percent sign
// Flags (- + space 0 #), width and precision work on every conversion; "*" widths
// are not supported. A missing argument prints as nothing would ("(null)" or 0);
// extra arguments are ignored; an unknown conversion is copied as written.
std::string formatArgs(std::string_view pattern, std::span<const FormatArg> args);

inline std::string format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  return formatArgs(pattern, std::span<const FormatArg>(args.begin(), args.size()));
}

template <typename... A>
std::string format(std::string_view pattern, const A&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return formatArgs(pattern, std::span<const FormatArg>(list, sizeof...(A)));
}

}  // namespace platform
