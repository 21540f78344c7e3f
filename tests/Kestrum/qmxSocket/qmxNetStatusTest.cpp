/*
 * Checks how the platform's proxy switch steers the proxy lookup and the global connection type. A
 * fake settings provider supplies the switch, and each case calls the lookup and then
 * CheckNetStatus. Both the provider and g_nConnectType are process-wide, so the fixture's
 * destructor puts them back.
 */
#include "Kestrum/qmxSocket/qmxNetStatus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/ProxySettings.h"

namespace {

class qmxNetStatusTest : public ::testing::Test {
 protected:
  ~qmxNetStatusTest() override {
    platform::ProxySettings::setProvider({});
    g_nConnectType = saved_;
  }

  static void useProxySwitch(std::optional<bool> on) {
    platform::ProxySettings::setProvider([on] {
      platform::ProxySettings settings;
      settings.httpEnabled = on;
      if (on.value_or(false)) {
        settings.host = "proxy.example";
        settings.port = 3128;
      }
      return settings;
    });
  }

  // Read when the fixture is built, before a test body changes the global; gtest builds a new
  // fixture for each test.
  intptr_t saved_ = g_nConnectType.load();
};

TEST_F(qmxNetStatusTest, ReadsTheProxySwitchAndSetsTheConnectionType) {
  struct Case {
    const char* why;
    std::optional<bool> proxy;
    bool want;
    std::string wantHost;  // what the caller's buffer holds afterwards
    uint16_t wantPort;
    intptr_t wantType;
  };
  const Case cases[] = {
      // The proxy's own host and port are never handed out.
      {"proxy on", true, true, "caller", 99, kqmxConnectHttp},
      {"proxy switched off", false, false, "", 0, kqmxConnectSocket},
      {"no proxy setting at all", std::nullopt, false, "caller", 99, kqmxConnectSocket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    useProxySwitch(c.proxy);
    std::string host = "caller";
    uint16_t port = 99;
    EXPECT_EQ(GetHTTPSProxySetting(&host, nullptr, &port), c.want);
    EXPECT_EQ(host, c.wantHost);
    EXPECT_EQ(port, c.wantPort);

    // Starting from kqmxConnectNone shows that CheckNetStatus wrote the type; a value left by the
    // case before could otherwise pass for its result.
    g_nConnectType = kqmxConnectNone;
    CheckNetStatus();
    EXPECT_EQ(g_nConnectType.load(), c.wantType);
  }
}

TEST_F(qmxNetStatusTest, NeedsBothOutputs) {
  useProxySwitch(true);
  std::string host;
  uint16_t port = 0;
  EXPECT_FALSE(GetHTTPSProxySetting(nullptr, nullptr, &port));
  EXPECT_FALSE(GetHTTPSProxySetting(&host, nullptr, nullptr));
}

}  // namespace
