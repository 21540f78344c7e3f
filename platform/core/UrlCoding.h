#pragma once
// URL percent-coding of UTF-8 text. Escapes are "%" and two upper-case hex digits
// of each byte.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Escapes every byte a URL may not contain; letters, digits, "-._~" and the
// reserved characters "!*'();:@&=+$,/?#[]" stay; "%", blanks, quotes, "<>\^`{|}",
// control characters and every non-ASCII byte are escaped. Used on whole URLs.
std::string urlEncode(std::string_view text);
// Escapes everything except letters, digits and "-._~": "!*'();:@&=+$,/?%#[]"
// and blanks are escaped too. Used on query values.
std::string urlEncodeComponent(std::string_view text);
// Replaces every "+" by a blank, then decodes the escapes. Nothing when an escape is
// malformed ("%" not followed by two hex digits) or the result is not valid UTF-8.
std::optional<std::string> urlDecode(std::string_view text);
// Decodes escapes only ("+" stays); same failure rules.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace platform
