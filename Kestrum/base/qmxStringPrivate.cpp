/*
 * Splits and rewrites short configuration texts. The key-value functions share one splitter that
 * hands out views into the caller's text, and the menu record uses the same splitter directly.
 * Dictionaries store their pieces as values, while qmxKeyValuePairs returns the bare views. URL
 * coding is left to the platform, with a quick check that spares plain values the decoding.
 */
#include "Kestrum/base/qmxStringPrivate.h"

#include <array>

#include "platform/core/Text.h"
#include "platform/core/UrlCoding.h"

using platform::Dictionary;
using platform::Value;

namespace {

// Pieces between separators as views, empty ones included; an empty separator gives the
// whole text.
template <class Fn>
void eachPiece(std::string_view text, std::string_view separator, Fn fn) {
  // Needed for the loop below to end: an empty separator is found at the start position every
  // time, and start would never advance.
  if (separator.empty()) {
    fn(text);
    return;
  }
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    // The rest after the last separator is a piece too, even when empty: "a||" split at "|" gives
    // "a", "" and "", and an empty text gives one empty piece.
    if (at == std::string_view::npos) {
      fn(text.substr(start));
      return;
    }
    fn(text.substr(start, at - start));
    start = at + separator.size();
  }
}

// The "key=value" pieces as key and value views, in order; pieces without '=' are skipped.
template <class Fn>
void eachKeyValuePair(std::string_view text, std::string_view separator, Fn fn) {
  eachPiece(text, separator, [&](std::string_view piece) {
    // "a=b=c" gives key "a" and value "b=c"; "=x" gives an empty key.
    const size_t eq = piece.find('=');
    if (piece.empty() || eq == std::string_view::npos) return;
    fn(piece.substr(0, eq), piece.substr(eq + 1));
  });
}

// The order is the field order of a menu item string, so moving a name changes which field it
// receives.
constexpr std::array<const char*, 5> kMenuItemKeys = {"qmxiconname", "qmxicontitle", "qmxiconmsgtype",
                                                      "qmxiconchild", "qmxiconvalue"};

}  // namespace

std::vector<std::pair<std::string_view, std::string_view>> qmxKeyValuePairs(std::string_view text,
                                                                            std::string_view separator) {
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  eachKeyValuePair(text, separator,
                   [&](std::string_view key, std::string_view value) { pairs.emplace_back(key, value); });
  return pairs;
}

Dictionary qmxNSMutableDictionarySeparatedByString(std::string_view text, std::string_view separator,
                                                   bool decodeurl) {
  Dictionary dict;
  eachKeyValuePair(text, separator, [&](std::string_view key, std::string_view value) {
    // Values that need no decoding are stored directly. When decoding fails nothing is set:
    // "k=1&k=%ZZ" leaves k at "1".
    if (!decodeurl || qmxURLStringDecodesToItself(value)) {
      dict.set(std::string(key), Value(value));
    } else if (auto decoded = qmxdecodeURLString(value)) {
      dict.set(std::string(key), Value(std::move(*decoded)));
    }
  });
  return dict;
}

std::optional<Dictionary> qmxPropertySeparatedByString(std::string_view text, std::string_view separator) {
  // The empty test must stay first, as front() needs at least one character.
  if (text.empty() || text.front() == ';') return std::nullopt;
  Dictionary record;
  size_t field = 0;
  eachPiece(text, separator, [&](std::string_view piece) {
    // Empty pieces are stored and counted as well, so positions hold: "home||5" split at "|" gives
    // name "home", title "" and message type "5", with no child or value key. Fields past the
    // fifth appear only in "qmxiconinit".
    if (field < kMenuItemKeys.size()) record.set(kMenuItemKeys[field], Value(piece));
    ++field;
  });
  record.set("qmxiconinit", Value(text));
  return record;
}

void qmxhttpKeyValue(std::string_view text, std::string& key, std::string& value, std::string_view separator) {
  // An empty separator would be found at position 0 and give an empty key, so it is treated as
  // absent.
  size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
  if (at == std::string_view::npos) {
    key = text;
    value.clear();
    return;
  }
  // text must not point into key, because key is overwritten before the value is read from text.
  key = text.substr(0, at);
  value = text.substr(at + separator.size());
}

std::vector<std::string> qmxSeparatedByString(std::string_view text, std::string_view separator) {
  return platform::splitNonEmpty(text, separator);
}

std::string qmxReplaceWithDictionary(std::string_view text, const Dictionary& dict, unsigned options) {
  std::string result(text);
  const bool ignoreCase = (options & qmxCaseInsensitiveSearch) != 0;
  // Order matters when values hold tokens. With A = "($B)" and B = "7", the text "($A)" ends as
  // "7" if A is visited first, but as "($B)" if B is.
  for (const auto& [key, value] : dict) {
    const std::string* replacement = value.asString();
    if (!replacement) continue;
    const std::string token = "($" + key + ")";
    result = ignoreCase ? platform::replaceAllIgnoringCase(result, token, *replacement)
                        : platform::replaceAll(result, token, *replacement);
  }
  return result;
}

std::string qmxencodeURLString(std::string_view text) { return platform::urlEncode(text); }

std::string qmxencodeURLStringEx(std::string_view text) { return platform::urlEncodeComponent(text); }

std::optional<std::string> qmxdecodeURLString(std::string_view text) { return platform::urlDecode(text); }

bool qmxURLStringDecodesToItself(std::string_view text) {
  for (const char c : text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass the
    // test. They go to the decoder because they may not be valid UTF-8.
    if (static_cast<unsigned char>(c) >= 0x80 || c == '%' || c == '+') return false;
  }
  return true;
}
