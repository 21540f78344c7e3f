#pragma once
// Text extensions for the short configuration strings of the system: key-value lists
// (URL queries with "&", web-view commands with "&&", menu tables with "|"), menu item
// strings, separated pieces, value tokens and URL coding. The receiver text comes first.
//
// Key-value list: pieces separated by the caller's separator; each non-empty piece that
// holds "=" is key "=" value, split at its first "=" (so the value may hold "=" and the
// key may be empty). Pieces without "=" are skipped; the last of equal keys wins; keys
// keep their case and spacing.
//
// Menu item string: positional fields at the caller's separator, stored in order under
// "qmxiconname", "qmxicontitle", "qmxiconmsgtype", "qmxiconchild", "qmxiconvalue" (only
// as many as there are fields, at most five); "qmxiconinit" holds the whole string. An
// empty string or one beginning with ";" is a comment.
//
// An empty separator splits nothing: the whole text is one piece.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

// The pairs of a key-value list in text order, views into `text` (valid while it is).
std::vector<std::pair<std::string_view, std::string_view>> qmxKeyValuePairs(std::string_view text,
                                                                            std::string_view separator);

// The key-value list as a dictionary. With `decodeurl` each value is URL-decoded first
// (qmxdecodeURLString); a value that does not decode is not stored, so an earlier value
// of the same key stays.
platform::Dictionary qmxNSMutableDictionarySeparatedByString(std::string_view text, std::string_view separator,
                                                             bool decodeurl = false);

// The menu item record, or nothing for a comment.
std::optional<platform::Dictionary> qmxPropertySeparatedByString(std::string_view text,
                                                                 std::string_view separator);

// Splits at the first separator: key before it, value after it. Without the separator
// the key is the whole text and the value is empty.
void qmxhttpKeyValue(std::string_view text, std::string& key, std::string& value, std::string_view separator);

// The pieces between separators, every empty piece removed.
std::vector<std::string> qmxSeparatedByString(std::string_view text, std::string_view separator);

// Comparison option of qmxReplaceWithDictionary, the platform's case-insensitive search bit.
inline constexpr unsigned qmxCaseInsensitiveSearch = 1;

// The text with every token "($key)" of a dictionary key replaced by that key's value,
// key by key in the dictionary's order over the whole current text (a replacement may
// form a token a later key replaces). With qmxCaseInsensitiveSearch in `options` tokens
// match ignoring ASCII case; other option bits do not apply and are ignored. Values are
// meant to be strings: a token whose value is of another kind stays as it is.
std::string qmxReplaceWithDictionary(std::string_view text, const platform::Dictionary& dict, unsigned options);

// Percent-escaped UTF-8 for a whole URL: reserved characters stay.
std::string qmxencodeURLString(std::string_view text);
// Percent-escaped UTF-8 that also escapes "!*'();:@&=+$,/?%#[]" (query values).
std::string qmxencodeURLStringEx(std::string_view text);
// Every "+" becomes a blank, then the escapes are decoded as UTF-8; nothing when an
// escape is malformed or the bytes are not UTF-8.
std::optional<std::string> qmxdecodeURLString(std::string_view text);
// Whether qmxdecodeURLString gives `text` back as it is (plain ASCII without "%" or "+"), so
// the caller may use it where it lies: most paths and query values of page commands are.
bool qmxURLStringDecodesToItself(std::string_view text);
