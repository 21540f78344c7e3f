/*
 * Checks the simulator's ciphers against fixed expected bytes, against damaged input and against
 * the client's own implementation. The framed cipher is sealed with four given head bytes and must
 * refuse a block whose checks fail, while the plain cipher has neither head nor checks. The fixed
 * answers catch a mistake that sealing and opening might share, which a round trip alone would
 * miss.
 */
#include "tools/broker-sim/BrokerCipher.h"

#include <gtest/gtest.h>

#include <string>

#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxCipherKeys.h"
#include "platform/security/Hex.h"
#include "tools/broker-sim/BrokerKeys.h"

namespace brokersim {
namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::string hexOf(std::span<const uint8_t> bytes) { return platform::toHex(bytes, platform::HexCase::Lower); }

// The shipped answer key (the client's receiving settings).
FramedKey answerKey() {
  FramedKey key;
  const std::string digits = "66291860601909115533490612484932";
  std::copy(digits.begin(), digits.end(), key.digits.begin());
  // Each of the four head bytes has its own position among the 32 digits, counted from 0.
  key.positions = {27, 2, 29, 28};
  key.masks = {217, 108, 143, 225};
  return key;
}

// Known answers computed by a separate implementation written from the algorithm.
TEST(BrokerCipherTest, StreamRoutineMatchesKnownAnswer) {
  std::vector<uint8_t> data = bytesOf("hello broker");
  streamConvert("06105102948049127016908005453885", data);
  EXPECT_EQ(hexOf(data), "68d98c407488d1e2b29d8a84");
  // The routine converts in place and is its own inverse: a second run with the same key restores
  // the text.
  streamConvert("06105102948049127016908005453885", data);
  EXPECT_EQ(data, bytesOf("hello broker"));
}

TEST(BrokerCipherTest, SealMatchesKnownAnswerAndOpens) {
  const std::vector<uint8_t> sealed = sealFramed(bytesOf("ErrorNo"), answerKey(), {0x11, 0x22, 0x33, 0x44});
  // Seventeen bytes: the head 11223344, three check bytes fdbb5c, seven cipher bytes for the seven
  // letters, then three check bytes d74ad0.
  EXPECT_EQ(hexOf(sealed), "11223344fdbb5ca46a8175f3ce13d74ad0");
  auto opened = openFramed(sealed, answerKey());
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, bytesOf("ErrorNo"));
}

// These nine digits are the customary check input for CRC-32, and this is its published result.
TEST(BrokerCipherTest, ChecksumIsTheZlibCrc) { EXPECT_EQ(checksum(bytesOf("123456789")), 0xCBF43926u); }

TEST(BrokerCipherTest, EmptyBlockSealsToTenBytesAndOpens) {
  const std::vector<uint8_t> sealed = sealFramed({}, answerKey(), {1, 2, 3, 4});
  // Four head bytes and six check bytes, with no cipher bytes between them.
  ASSERT_EQ(sealed.size(), 10u);
  auto opened = openFramed(sealed, answerKey());
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->empty());
}

TEST(BrokerCipherTest, OpenRefusesEveryDamage) {
  const std::vector<uint8_t> good = sealFramed(bytesOf("field block"), answerKey(), {9, 8, 7, 6});
  struct Case {
    const char* why;
    size_t at;
  };
  // Ten bytes are overhead, so n is the 11 letters of "field block". The cipher bytes then run
  // from 7 to 17 and the closing checks from 18 to 20.
  const size_t n = good.size() - 10;
  const Case cases[] = {
      {"K0", 4},     {"K1", 5},     {"K2", 6},    {"first cipher byte", 7}, {"last cipher byte", 6 + n},
      {"R0", 7 + n}, {"R1", 8 + n}, {"R2", 9 + n}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> bad = good;
    bad[c.at] ^= 0x01;
    EXPECT_FALSE(openFramed(bad, answerKey()));
  }
  std::vector<uint8_t> zeroHead = good;
  // Zero is not allowed as a head byte, so the block is refused though its checks and cipher bytes
  // are untouched.
  zeroHead[2] = 0;
  EXPECT_FALSE(openFramed(zeroHead, answerKey()));
  // Nine bytes are one short of the smallest sealed block, the empty one.
  EXPECT_FALSE(openFramed(std::span(good).first(9), answerKey()));
  // A wrong head byte gives another working key: the checks pass (they cover the cipher
  // bytes only) but the plain bytes differ.
  std::vector<uint8_t> otherHead = good;
  otherHead[0] ^= 0x40;
  auto opened = openFramed(otherHead, answerKey());
  ASSERT_TRUE(opened);
  EXPECT_NE(*opened, bytesOf("field block"));
}

// The client's cipher is a separate implementation of the same algorithm: each side must open
// what the other sealed.
TEST(BrokerCipherTest, InteroperatesWithTheClientCipher) {
  auto keys = BrokerKeys::fromSettings();
  auto clientSending = qmxFramedKeyForSending();
  auto clientReceiving = qmxFramedKeyForReceiving();
  ASSERT_TRUE(keys && clientSending && clientReceiving);

  const std::vector<uint8_t> plain = bytesOf("Reqno and fields of a request");
  const platform::Data fromClient = qmxFramedEncode(plain, *clientSending);
  auto openedBySim = openFramed(fromClient, keys->requests);
  ASSERT_TRUE(openedBySim);
  EXPECT_EQ(*openedBySim, plain);

  // The head bytes include 1 and 255, the ends of the permitted range, since zero is refused.
  const std::vector<uint8_t> fromSim = sealFramed(plain, keys->answers, {200, 1, 77, 255});
  auto openedByClient = qmxFramedDecode(fromSim, *clientReceiving);
  ASSERT_TRUE(openedByClient);
  EXPECT_EQ(*openedByClient, plain);
}

TEST(BrokerCipherTest, PlainModeKeepsTheLengthAndRestores) {
  const std::vector<uint8_t> plain = bytesOf("2011 body");
  const std::vector<uint8_t> once = convertPlain(plain, "84438746");
  // This cipher adds no head or check bytes, so a wrong key would not be noticed by it; the length
  // stays at nine.
  EXPECT_EQ(once.size(), plain.size());
  EXPECT_NE(once, plain);
  EXPECT_EQ(convertPlain(once, "84438746"), plain);
}

}  // namespace
}  // namespace brokersim
