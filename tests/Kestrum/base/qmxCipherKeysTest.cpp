/*
 * Checks that the packet and cipher keys follow the qmxappsys settings table. The tests write key
 * settings into a temporary bundle, then ask for the keys and compare them with fixed ones. Keys
 * are kept between calls and made again when the tables change, so the tests cover a changed
 * table, a table that turns up late, a new bundle name, repeated use without a reload, and reads
 * while another thread reloads.
 */
#include "Kestrum/base/qmxCipherKeys.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "tests/support/TempAppBundle.h"

namespace {

using testsupport::TempAppBundle;
using Entries = TempAppBundle::Entries;

// A copy of a framed key that can be compared and printed in checks; the digits become a string
// for that.
struct FramedKey {
  std::string digits;
  std::array<uint8_t, 4> positions;
  std::array<uint8_t, 4> masks;
  bool operator==(const FramedKey&) const = default;
};

std::optional<FramedKey> framedOf(const std::optional<qmxFramedPacketKey>& key) {
  if (!key) return std::nullopt;
  return FramedKey{std::string(key->digits.begin(), key->digits.end()), key->positions, key->masks};
}

void PrintTo(const FramedKey& key, std::ostream* os) { *os << key.digits; }

// The digits follow the shipped default, but positions and masks are written out, so a change to
// those defaults fails here.
const FramedKey kShippedSending{std::string(qmxCipherSettings::kPacketKeyEnc.defaultValue), {4, 8, 24, 25}, {217, 108, 143, 225}};
const FramedKey kOwnSending{"11223344556677889900112233445566", {0, 31, 7, 16}, {17, 34, 51, 68}};
const FramedKey kOtherSending{"99887766554433221100998877665544", {3, 2, 1, 0}, {1, 2, 3, 4}};

// The settings that make the framed sending key `key` (masks included).
Entries sendingEntries(const FramedKey& key) {
  std::string positions;
  // Joins the positions with commas and none at either end: the four numbers 0, 31, 7 and 16
  // become 0,31,7,16.
  for (uint8_t p : key.positions) positions += (positions.empty() ? "" : ",") + std::to_string(p);
  Entries entries{{"qmxapp_packetkey_enc", key.digits}, {"qmxapp_packetpos_enc", positions}};
  const char* maskKeys[] = {"qmxapp_packetmask1", "qmxapp_packetmask2", "qmxapp_packetmask3", "qmxapp_packetmask4"};
  for (size_t i = 0; i < 4; ++i) entries.emplace_back(maskKeys[i], std::to_string(key.masks[i]));
  return entries;
}

Entries with(Entries entries, const Entries& more) {
  entries.insert(entries.end(), more.begin(), more.end());
  return entries;
}

class qmxCipherKeysTest : public testing::Test {
 protected:
  // Done in TearDown so that the name is put back even when a test ends early on a failed ASSERT.
  void TearDown() override { g_nsBundlename = "qmx_iphone"; }

  TempAppBundle app;
};

// Each step replaces the whole table, so a setting it leaves out goes back to its shipped default.
// A bad digit string refuses only the direction it belongs to; the masks serve both, so a mask of
// 256, above the largest byte value 255, refuses sending and receiving.
TEST_F(qmxCipherKeysTest, KeysFollowEveryChangeOfTheSettingsTable) {
  struct Step {
    const char* why;
    Entries table;
    std::optional<FramedKey> sending;
    bool receiving;
    std::optional<std::string> plainSending;
    std::string keyA;
  };
  const std::string shippedPlain(qmxCipherSettings::kPacketKeyEnc2011.defaultValue);
  const std::string shippedKeyA(qmxCipherSettings::kKeyA.defaultValue);
  // The key that is one digit short has 31 digits where the accepted ones here have 32. Good
  // settings follow the bad ones, so recovery after a refusal is seen too.
  const Step steps[] = {
      {"shipped defaults", {}, kShippedSending, true, shippedPlain, shippedKeyA},
      {"own keys",
       with(sendingEntries(kOwnSending), {{"qmxapp_packetkey_enc2011", "13572468"}, {"qmxapp_cipherkey_a", "AB"}}),
       kOwnSending, true, "13572468", "AB"},
      {"other keys", sendingEntries(kOtherSending), kOtherSending, true, shippedPlain, shippedKeyA},
      {"a key one digit short refuses that direction only",
       {{"qmxapp_packetkey_enc", "1122334455667788990011223344556"}}, std::nullopt, true, shippedPlain, shippedKeyA},
      {"a mask out of range refuses both directions", {{"qmxapp_packetmask2", "256"}}, std::nullopt, false,
       shippedPlain, shippedKeyA},
      {"a malformed plain key", {{"qmxapp_packetkey_enc2011", "1357246x"}}, kShippedSending, true, std::nullopt,
       shippedKeyA},
      {"own keys again", sendingEntries(kOwnSending), kOwnSending, true, shippedPlain, shippedKeyA},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    app.writeStringsTable("qmxappsys", step.table);
    // The second round takes the kept keys.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(framedOf(qmxFramedKeyForSending()), step.sending);
      EXPECT_EQ(qmxFramedKeyForReceiving().has_value(), step.receiving);
      EXPECT_EQ(qmxPlainKeyForSending(), step.plainSending);
      EXPECT_EQ(qmxCipherKeyA(), step.keyA);
    }
  }
}

TEST_F(qmxCipherKeysTest, ASettingsTableFoundLateIsTakenAtTheNextCall) {
  // No settings table yet: every call looks for it, as every lookup does.
  EXPECT_EQ(framedOf(qmxFramedKeyForSending()), kShippedSending);
  app.writeBundleFile("qmxappsys.strings", TempAppBundle::stringsText(sendingEntries(kOwnSending)));
  EXPECT_EQ(framedOf(qmxFramedKeyForSending()), kOwnSending);

  // Found once, the table is kept like every table: a new file waits for the reload.
  app.writeBundleFile("qmxappsys.strings", TempAppBundle::stringsText(sendingEntries(kOtherSending)));
  EXPECT_EQ(framedOf(qmxFramedKeyForSending()), kOwnSending);
  qmxAppInitStrings(true);
  EXPECT_EQ(framedOf(qmxFramedKeyForSending()), kOtherSending);
}

TEST_F(qmxCipherKeysTest, AChangedBundleNameTakesEffectWithTheReload) {
  app.writeStringsTable("qmxappsys", sendingEntries(kOwnSending));
  app.writeStringsTable("qmxappsys", sendingEntries(kOtherSending), "qmx_other");
  EXPECT_EQ(framedOf(qmxFramedKeyForSending()), kOwnSending);
  // The name only decides where tables are looked for, and a cached table is not looked for again
  // until the reset.
  g_nsBundlename = "qmx_other";
  EXPECT_EQ(framedOf(qmxFramedKeyForSending()), kOwnSending) << "the cached table stays until the reload";
  EXPECT_EQ(qmxAppSysValue("qmxapp_packetkey_enc"), kOwnSending.digits);
  qmxAppInitStrings(true);
  EXPECT_EQ(framedOf(qmxFramedKeyForSending()), kOtherSending);
}

TEST_F(qmxCipherKeysTest, TheCipherReusesItsKeysWithoutTouchingTheTables) {
  app.writeStringsTable("qmxappsys", with(sendingEntries(kOwnSending), {{"qmxapp_packetkey_dec2011", "86420975"}}));
  const std::vector<uint8_t> body(100, 0x5A);
  const auto sending = qmxFramedKeyForSending();
  ASSERT_TRUE(sending);
  // Taken after the first key call, so any loading done for that call is not counted as a change.
  const uint64_t generation = qmxAppStringsGeneration();
  const auto table = qmxAppStringBundle("qmxappsys");

  const int16_t savedProtocol = g_nqmxProtocol.load();
  const bool savedEncode = g_bqmxEncode.load();
  for (int i = 0; i < 500; ++i) {
    g_nqmxProtocol = 2013;
    g_bqmxEncode = true;
    const platform::Data frame = qmxencodeddata(body);
    // The protocol and flag set just before select the framed encoding, so the frame must open
    // again with the sending key read at the start.
    ASSERT_EQ(qmxFramedDecode(frame, *sending), platform::Data(body.begin(), body.end()));
    g_nqmxProtocol = 2011;
    g_bqmxEncode = false;
    ASSERT_TRUE(qmxdecodeddata(body.data(), body.size()).has_value());
  }
  g_nqmxProtocol = savedProtocol;
  g_bqmxEncode = savedEncode;
  EXPECT_EQ(qmxAppStringsGeneration(), generation);
  // Compares the table object held from before the loop with the current one, so a reload in
  // between would show here.
  EXPECT_EQ(qmxAppStringBundle("qmxappsys"), table);
}

TEST_F(qmxCipherKeysTest, KeysStayWholeWhileOtherThreadsReloadTheTables) {
  app.writeStringsTable("qmxappsys", sendingEntries(kOwnSending));
  app.writeStringsTable("qmxappsys", sendingEntries(kOtherSending), "qmx_other");
  std::atomic<bool> stop{false};
  std::atomic<bool> wrong{false};
  // Lets the main thread wait for 16 more reads after each reload, so the new tables are really
  // read in every round.
  std::atomic<long> calls{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        const auto key = framedOf(qmxFramedKeyForSending());
        // A key with digits from one table and masks from the other equals neither and is caught,
        // as is a refused key or the shipped default.
        if (key != kOwnSending && key != kOtherSending) wrong = true;
        ++calls;
      }
    });
  }
  const char* names[] = {"qmx_iphone", "qmx_other"};
  // Starts at 1 so that the last round, 40, picks names[0]: the loop ends on qmx_iphone, whose
  // table holds the key checked after the threads have joined.
  for (int i = 1; i <= 40; ++i) {
    g_nsBundlename = names[i % 2];
    qmxAppInitStrings(true);
    // Let the readers take the new tables before the next reload.
    for (const long seen = calls; calls < seen + 16;) std::this_thread::yield();
  }
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_FALSE(wrong);
  EXPECT_EQ(framedOf(qmxFramedKeyForSending()), kOwnSending);
}

}  // namespace
