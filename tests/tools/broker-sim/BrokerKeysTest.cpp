/*
 * Checks how the simulator takes its keys from the strings table that the client code also reads.
 * One test compares them with the client's own sending and receiving keys; the other plants a
 * single malformed setting at a time and expects no keys at all. The temporary bundle must exist
 * before the settings are read.
 */
#include "tools/broker-sim/BrokerKeys.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxCipherKeys.h"
#include "tests/support/TempAppBundle.h"

namespace brokersim {
namespace {

// The server's keys are the client's settings in the other direction.
TEST(BrokerKeysTest, ReadsTheClientSettingsCrosswise) {
  testsupport::TempAppBundle app;
  app.writeStringsTable("qmxappsys", {{"qmxapp_packetkey_enc", "11111111112222222222333333333344"},
                                      {"qmxapp_packetpos_enc", "0, 1,2 ,31"},
                                      {"qmxapp_packetmask3", "7"}});
  auto keys = BrokerKeys::fromSettings();
  auto sending = qmxFramedKeyForSending();
  auto receiving = qmxFramedKeyForReceiving();
  ASSERT_TRUE(keys && sending && receiving);
  EXPECT_EQ(keys->requests.digits, sending->digits);
  EXPECT_EQ(keys->requests.positions, sending->positions);
  // Spaces around the commas are dropped, and 31 is the last index of a 32-digit key.
  EXPECT_EQ(keys->requests.positions, (std::array<uint8_t, 4>{0, 1, 2, 31}));
  EXPECT_EQ(keys->requests.masks, sending->masks);
  // Setting names count masks from one, the array from zero.
  EXPECT_EQ(keys->requests.masks[2], 7);
  EXPECT_EQ(keys->answers.digits, receiving->digits);
  EXPECT_EQ(keys->answers.positions, receiving->positions);
  EXPECT_EQ(keys->plainRequests, qmxPlainKeyForSending());
  EXPECT_EQ(keys->plainAnswers, qmxPlainKeyForReceiving());
}

TEST(BrokerKeysTest, RefusesMalformedSettings) {
  // The rules broken are length, digits only, four distinct positions from 0 to 31, and masks from
  // 0 to 255.
  const std::pair<const char*, const char*> cases[] = {
      {"qmxapp_packetkey_dec", "1234"},
      {"qmxapp_packetkey_enc", "0610510294804912701690800545388x"},
      {"qmxapp_packetpos_dec", "1,2,3"},
      {"qmxapp_packetpos_dec", "1,2,3,3"},
      {"qmxapp_packetpos_enc", "1,2,3,32"},
      {"qmxapp_packetpos_enc", "1,2,3,4,5"},
      {"qmxapp_packetmask1", "256"},
      {"qmxapp_packetmask4", "-1"},
      {"qmxapp_packetkey_enc2011", "123456789"},
  };
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(std::string(key) + "=" + value);
    testsupport::TempAppBundle app;
    app.writeStringsTable("qmxappsys", {{key, value}});
    EXPECT_FALSE(BrokerKeys::fromSettings());
  }
}

}  // namespace
}  // namespace brokersim
