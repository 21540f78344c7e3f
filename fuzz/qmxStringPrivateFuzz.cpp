// Feeds arbitrary text to the readers of property strings (key-value lists) and menu item
// strings. A key-value list written back from what was read must read the same; the
// fields of a menu item are the first pieces of its text.
//
// Input: byte 0 picks the separator (bits 0-1: "&", "&&", "|", ";") and URL decoding of
// values (bit 2); the rest is the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrum/base/qmxStringPrivate.h"
#include "fuzz/FuzzPieces.h"
#include "platform/core/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static constexpr std::string_view kSeparators[] = {"&", "&&", "|", ";"};
  const std::string_view separator = kSeparators[data[0] & 3];
  const bool decodeurl = (data[0] & 4) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const platform::Dictionary list = qmxNSMutableDictionarySeparatedByString(text, separator, decodeurl);
  std::vector<std::string> pieces;
  for (const auto& [key, value] : list) {
    const std::string* s = value.asString();
    check(s != nullptr);
    check(key.find('=') == std::string::npos);
    check(key.find(separator) == std::string::npos);
    // A decoded value is written back encoded.
    pieces.push_back(key + "=" + (decodeurl ? qmxencodeURLStringEx(*s) : *s));
  }
  const std::string written = platform::join(pieces, separator);
  // A value holding the separator, or one that joins with it into an earlier separator
  // ("a&" "&&" "b" at "&&"), cannot be written back in this form.
  if (!written.empty() && platform::split(written, separator) == pieces) {
    check(qmxNSMutableDictionarySeparatedByString(written, separator, decodeurl) == list);
  }

  const auto item = qmxPropertySeparatedByString(text, separator);
  if (!item) {
    check(text.empty() || text.front() == ';');
    return 0;
  }
  check((*item)["qmxiconinit"] == platform::Value(text));
  static constexpr const char* kFields[] = {"qmxiconname", "qmxicontitle", "qmxiconmsgtype", "qmxiconchild",
                                            "qmxiconvalue"};
  const std::vector<std::string> textPieces = platform::split(text, separator);
  size_t fields = 0;
  for (const char* field : kFields) {
    if (const platform::Value* v = item->find(field)) {
      check(fields < textPieces.size() && *v == platform::Value(textPieces[fields]));
      ++fields;
    }
  }
  check(item->size() == fields + 1);
  check(fields == std::min<size_t>(textPieces.size(), 5));
  return 0;
}
