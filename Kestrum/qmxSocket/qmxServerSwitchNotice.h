#pragma once
// The two notifications by which a data socket and the server-list store switch servers: the
// socket that gave up on its server posts kGetServerAddPort, the store makes the kind's next
// address current and posts kSetServerAddPort, on which the channels of the kinds named
// reconnect. The names live here, apart from the store, so that the socket that posts one
// needs nothing else of the store.

#include <string_view>

namespace qmxServerSwitchNotice {
// Posted by a data socket that gave up on its server; object: its kind as decimal text.
inline constexpr std::string_view kGetServerAddPort = "QMXNotifi_OnGetServerAddPort";
// Posted by the store; object: kind bits as decimal text, "62" for every channel.
inline constexpr std::string_view kSetServerAddPort = "QMXNotifi_OnSetServerAddPort";
inline constexpr int kAllChannels = 62;
}  // namespace qmxServerSwitchNotice
