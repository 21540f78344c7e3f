#pragma once
// ProxySettings: the device's HTTP proxy setting, as the network-mode check reads it.
//
// The default source is the environment: "http_proxy", else "HTTP_PROXY". A variable that
// is set carries the switch: on when it names a usable proxy, off when it is empty or
// unusable. Neither set: no switch at all. Hosts and tests replace the source with
// setProvider(). A user name and password in the proxy URL are never kept.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ProxySettings {
 public:
  // Port assumed when the proxy URL names none (what the HTTP transport assumes too).
  static constexpr uint16_t kDefaultPort = 1080;

  using Provider = std::function<ProxySettings()>;

  // The HTTP proxy switch: absent when the settings have none.
  std::optional<bool> httpEnabled;
  std::string host;   // the proxy's host when enabled, else ""
  uint16_t port = 0;  // the proxy's port when enabled, else 0

  bool usesHttpProxy() const { return httpEnabled.value_or(false); }

  // The settings from the current source. Any thread.
  static ProxySettings current();
  // Replaces the source; an empty provider goes back to the environment.
  static void setProvider(Provider provider);

  static ProxySettings fromEnvironment();
  // "[http[s]://][user[:password]@]host[:port][/...]"; an IPv6 host in brackets. Another
  // scheme, an empty host or a bad port turn the switch off.
  static ProxySettings fromProxyUrl(std::string_view url);
};

}  // namespace platform
