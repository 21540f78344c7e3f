/*
 * Checks how proxy settings are read from a URL, from the environment and from a provider
 * installed by the program. The URL tests go straight to fromProxyUrl, while the others go through
 * current(), which asks the provider if there is one and otherwise reads the two environment
 * variables. Both of those are shared by the whole process, so each test puts back what it
 * changed.
 */
#include "platform/net/ProxySettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace platform {
namespace {

struct UrlCase {
  const char* why;
  const char* url;
  bool enabled;
  const char* host;
  uint16_t port;
};

const UrlCase kUrlCases[] = {
    {"scheme, host and port", "http://proxy.example:3128", true, "proxy.example", 3128},
    {"no scheme", "proxy.example:8080", true, "proxy.example", 8080},
    {"no port takes the transport's default", "proxy.example", true, "proxy.example", ProxySettings::kDefaultPort},
    {"credentials are dropped", "http://user:se@cret@proxy.example:3128/", true, "proxy.example", 3128},
    {"https scheme, any case, IPv6 host", "HTTPS://[::1]:8443", true, "::1", 8443},
    {"path and blanks around", "  http://p:1/some/path?q \n", true, "p", 1},
    {"empty", "", false, "", 0},
    {"another scheme", "socks5://proxy.example:1080", false, "", 0},
    {"no host", "http://:8080", false, "", 0},
    {"scheme only", "http://", false, "", 0},
    {"port 0", "proxy.example:0", false, "", 0},
    {"port above 65535", "proxy.example:70000", false, "", 0},
    {"port with letters", "proxy.example:80x", false, "", 0},
    {"unclosed IPv6 bracket", "[::1:8080", false, "", 0},
    {"junk after IPv6 bracket", "[::1]8080", false, "", 0},
};

TEST(ProxySettingsTest, ReadsProxyUrls) {
  for (const UrlCase& c : kUrlCases) {
    SCOPED_TRACE(c.why);
    ProxySettings settings = ProxySettings::fromProxyUrl(c.url);
    // Even a refused URL sets the switch, to false. No value at all is kept for an environment
    // that says nothing, and the dereference below relies on one being there.
    ASSERT_TRUE(settings.httpEnabled.has_value());
    EXPECT_EQ(*settings.httpEnabled, c.enabled);
    EXPECT_EQ(settings.usesHttpProxy(), c.enabled);
    EXPECT_EQ(settings.host, c.host);
    EXPECT_EQ(settings.port, c.port);
  }
}

// Sets the two proxy variables for one scope and puts the old values back afterwards.
class ProxyEnvironment {
 public:
  ProxyEnvironment(const char* lower, const char* upper) {
    for (int i = 0; i < 2; ++i) {
      // The text is copied at once, because the pointer from getenv may stop being valid when the
      // variable is changed below.
      if (const char* old = std::getenv(kNames[i])) saved_[i] = old;
    }
    set(kNames[0], lower);
    set(kNames[1], upper);
  }
  ~ProxyEnvironment() {
    // A variable that was unset before is unset again, not left as an empty string, since the two
    // mean different things to the settings.
    for (int i = 0; i < 2; ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  // A copy would restore the old values a second time, possibly over a later change.
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

 private:
  static constexpr const char* kNames[2] = {"http_proxy", "HTTP_PROXY"};

  static void set(const char* name, const char* value) {
    // Null removes the variable, while "" keeps it set but empty.
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  std::optional<std::string> saved_[2];
};

TEST(ProxySettingsTest, TakesTheSwitchFromTheEnvironment) {
  struct Case {
    const char* why;
    const char* lower;
    const char* upper;
    std::optional<bool> enabled;
    const char* host;
  };
  // In the last row the empty lower-case variable still wins over the upper-case one and switches
  // the proxy off.
  const Case kCases[] = {
      {"neither set: no switch", nullptr, nullptr, std::nullopt, ""},
      {"upper case alone", nullptr, "http://upper:3128", true, "upper"},
      {"lower case wins", "http://lower:3128", "http://upper:3128", true, "lower"},
      {"set but empty: off", "", "http://upper:3128", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Must come before current() and live until the row's checks are done.
    ProxyEnvironment env(c.lower, c.upper);
    ProxySettings settings = ProxySettings::current();
    EXPECT_EQ(settings.httpEnabled, c.enabled);
    EXPECT_EQ(settings.host, c.host);
  }
}

TEST(ProxySettingsTest, ProviderReplacesTheEnvironmentUntilCleared) {
  ProxyEnvironment env("http://from-env:3128", nullptr);
  ProxySettings::setProvider([] { return ProxySettings::fromProxyUrl("set-by-test:8888"); });
  ProxySettings fromProvider = ProxySettings::current();
  // Cleared before the checks, so the provider can't carry over into later tests.
  ProxySettings::setProvider(nullptr);
  ProxySettings fromEnv = ProxySettings::current();

  EXPECT_EQ(fromProvider.host, "set-by-test");
  EXPECT_EQ(fromProvider.port, 8888);
  EXPECT_EQ(fromEnv.host, "from-env");
}

}  // namespace
}  // namespace platform
