/*
 * Decides which HTTP proxy applies and parses proxy URLs into a switch, host and port. The current
 * settings come from an installed provider or, without one, from the environment, whose value goes
 * through the URL parser. Parsing narrows one view step by step, and whatever it cannot use ends
 * in the same switched-off result. Only the provider pointer is shared between threads, and its
 * mutex guards it.
 */
#include "platform/net/ProxySettings.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/core/Text.h"

namespace platform {

namespace {

std::mutex providerMutex;
std::shared_ptr<const ProxySettings::Provider> provider;  // null: the environment

ProxySettings off() {
  ProxySettings settings;
  settings.httpEnabled = false;
  return settings;
}

// Decimal 1..65535, digits only.
std::optional<uint16_t> parsePort(std::string_view text) {
  // Five characters keep the sum at 99999 or less, so it cannot overflow; "70000" passes here and
  // fails the range check below.
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

}  // namespace

ProxySettings ProxySettings::current() {
  std::shared_ptr<const Provider> source;
  {
    // Only the pointer is copied under the lock. The provider then runs unlocked, so it may call
    // setProvider() itself, and a concurrent replacement cannot destroy it mid-call.
    std::lock_guard lock(providerMutex);
    source = provider;
  }
  return source ? (*source)() : fromEnvironment();
}

void ProxySettings::setProvider(Provider p) {
  std::shared_ptr<const Provider> next = p ? std::make_shared<const Provider>(std::move(p)) : nullptr;
  std::lock_guard lock(providerMutex);
  // The old provider moves into next, which was declared before the lock and so is released after
  // unlocking.
  provider.swap(next);
}

ProxySettings ProxySettings::fromEnvironment() {
  // The first variable that is set wins, even when empty: HTTP_PROXY is then not consulted.
  for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
    if (const char* value = std::getenv(name)) return fromProxyUrl(value);
  }
  return {};
}

ProxySettings ProxySettings::fromProxyUrl(std::string_view url) {
  // Owns the characters that rest, host and portText point into, so it must outlive them.
  std::string trimmed = trimWhitespace(url);
  std::string_view rest = trimmed;
  if (size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    std::string_view name = rest.substr(0, scheme);
    if (!equalsIgnoringCase(name, "http") && !equalsIgnoringCase(name, "https")) return off();
    rest.remove_prefix(scheme + 3);
  }
  // Cutting the path first keeps an '@' in it from being taken for the end of the credentials:
  // "u:p@proxy:8080/a@b" becomes "u:p@proxy:8080", then "proxy:8080".
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);

  std::string_view host;
  std::string_view portText;
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) return off();
    host = rest.substr(1, close - 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return off();
      portText = after.substr(1);
    }
  } else {
    // Without brackets the first colon ends the host, so "fe80::1" leaves ":1" as port text and is
    // switched off.
    size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string_view::npos) portText = rest.substr(colon + 1);
  }
  if (host.empty()) return off();

  uint16_t port = kDefaultPort;
  // A bare trailing colon, as in "proxy:", also keeps the default port.
  if (!portText.empty()) {
    std::optional<uint16_t> parsed = parsePort(portText);
    if (!parsed) return off();
    port = *parsed;
  }
  ProxySettings settings;
  settings.httpEnabled = true;
  settings.host = std::string(host);
  settings.port = port;
  return settings;
}

}  // namespace platform
