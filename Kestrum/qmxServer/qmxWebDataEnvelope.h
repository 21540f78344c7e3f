#pragma once
// The web-data envelope: the sealed form in which web pages and the local server exchange
// texts, accepted for 300 seconds after sealing (on the platform clock's wall time).
//
// From the inside out:
//   1. sealed content: decimal seconds since 1970 (unsigned 64-bit), the marker
//      "QMXWebSendContent", then the content text ("%lluQMXWebSendContent%@")
//   2. its UTF-8 bytes through the stream cipher under key A (same length)
//   3. that ciphertext as standard Base64 on one line
// Example: content "a=1" sealed at 1700000000 is the Base64 of the key-A stream cipher of the
// 30 bytes "1700000000QMXWebSendContenta=1".
//
// The envelope proves nothing about its sender: key A ships with every copy of the
// application and the page script can seal anything. It keeps texts from being read in
// passing and stale bodies from being replayed late; nothing may treat an opened envelope as
// authentication, as proof of origin or as integrity protection.

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kqmxEnvelopeMarker = "QMXWebSendContent";
inline constexpr unsigned long long kqmxEnvelopeMaxAgeSeconds = 300;

namespace qmxHttpPrivate {

// The envelope of the content, sealed now. (Not the file cipher of the same name in
// qmxCipher.h, which works on bytes.)
std::string qmxEncryptData(std::string_view content);

// The content of a valid envelope at most 300 seconds old; the text itself when it is not an
// envelope (plain bodies pass through); nothing for an envelope that is older or dated in the
// future. Content holding the marker comes back only up to it.
std::optional<std::string> qmxDescryptData(std::string_view text);

}  // namespace qmxHttpPrivate
