#include "tools/broker-sim/BrokerFormat.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxCipherKeys.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxAnswerFraming.h"
#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"
#include "Kestrum/qmxSocket/qmxRequestPacket.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/WireGlobals.h"
#include "tools/broker-sim/AnswerWriter.h"
#include "tools/broker-sim/BrokerCipher.h"
#include "tools/broker-sim/BrokerKeys.h"

// The client and the simulated servers each keep their own constants of the wire. Here the
// same reference request and answer are packed by each side from its own constants and the
// bytes compared, with each other and with bytes written out by hand from the format.

namespace {

using Bytes = std::vector<uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The fixed random source gives the header bytes 42 43 44 45 to both sides.
constexpr std::array<uint8_t, 4> kHead{0x42, 0x43, 0x44, 0x45};
// Pass-through block AA BB, request key "k".
const Bytes kBlock{0xAA, 0xBB};
// The field pair "a" = "1".
const Bytes kFieldA{0x01, 0x00, 0x61, 0x01, 0x00, 0x00, 0x00, 0x31};
// An empty body sealed: the header bytes, then the checks of CRC 0 under the shipped masks
// 217 108 143 225 (K0 = 0 ^ 217, K1 = K2 = 0, R0..R2 = 0 ^ 108, 0 ^ 143, 0 ^ 225).
const Bytes kSealedEmpty{0x42, 0x43, 0x44, 0x45, 0xD9, 0x00, 0x00, 0x6C, 0x8F, 0xE1};

// The simulated server's side of a 2013 frame: marker, N, clear header, sealed block, from
// the sim's constants and cipher.
Bytes simFrame(uint16_t action, std::string_view key, const Bytes& block, const Bytes& sealed) {
  using namespace brokersim;
  Bytes body;
  appendU16(body, action);
  appendU16(body, 0);
  appendU16(body, static_cast<uint16_t>(key.size()));
  appendBytes(body, key);
  appendU16(body, static_cast<uint16_t>(block.size()));
  body.insert(body.end(), block.begin(), block.end());
  appendU32(body, 0);
  body.insert(body.end(), sealed.begin(), sealed.end());
  EXPECT_EQ(body.size(), kClearHeaderFixed + key.size() + block.size() + sealed.size());
  Bytes frame(kMarker2013.begin(), kMarker2013.end());
  appendU32(frame, static_cast<uint32_t>(body.size()));
  return cat({frame, body});
}

// The client's side of an answer frame, from the client's constants and cipher (the client
// writes no answers itself; this is what its reader expects).
Bytes clientAnswer(uint16_t action, std::string_view key, const Bytes& block, const Bytes& plain) {
  Bytes body(kqmx2013FixedClearBytes + key.size() + block.size());
  qmxPutLE16(body.data() + kqmx2013ActionOffset, action);
  qmxPutLE16(body.data() + kqmx2013KeyLengthOffset, static_cast<uint16_t>(key.size()));
  std::copy(key.begin(), key.end(), body.begin() + kqmx2013KeyOffset);
  qmxPutLE16(body.data() + kqmx2013KeyOffset + key.size(), static_cast<uint16_t>(block.size()));
  std::copy(block.begin(), block.end(), body.begin() + kqmx2013KeyOffset + key.size() + kqmxShortLengthBytes);
  const Bytes sealed = qmxFramedEncode(plain, *qmxFramedKeyForReceiving(), testsupport::fixedRandom());
  body.insert(body.end(), sealed.begin(), sealed.end());
  Bytes frame(kqmxJYData2013.begin(), kqmxJYData2013.end());
  frame.resize(frame.size() + kqmxLengthBytes);
  qmxPutLE32(frame.data() + kqmxJYData2013.size(), static_cast<uint32_t>(body.size()));
  return cat({frame, body});
}

class BrokerFormatTest : public ::testing::Test {
 protected:
  testsupport::TempAppBundle app_;
  testsupport::WireGlobals globals_;
  brokersim::BrokerKeys keys_ = brokersim::BrokerKeys::fromSettings().value();
};

TEST_F(BrokerFormatTest, ShortHeartbeatIsTheSameEightBytesOnBothSides) {
  const Bytes literal{0xDD, 0x07, 0x02, 0x00, 0x00, 0x00, 0x2E, 0x00};
  g_newHeartBeat = 1;
  platform::Dictionary request;
  request.set("Action", platform::Value(std::string("46")));
  const qmxRequestPacket client = qmxPackJY2013Request("", request);
  EXPECT_EQ(client.bytes, literal);
  EXPECT_EQ(Bytes(kqmxShortHeartbeat.begin(), kqmxShortHeartbeat.end()), literal);
  EXPECT_EQ(Bytes(brokersim::kShortHeartbeat.begin(), brokersim::kShortHeartbeat.end()), literal);
  EXPECT_EQ(brokersim::kHeartbeatAction, 0x2E);
  EXPECT_EQ(brokersim::kHeartbeatAction, kqmxActionHeartbeat);
}

TEST_F(BrokerFormatTest, RequestPackedByTheClientIsTheOneTheServerWouldPack) {
  struct Case {
    const char* why;
    const char* value;  // "a"'s value; null: no field at all
    Bytes literalClear;
  };
  const Case cases[] = {
      // A full heartbeat: N = 14 clear bytes + 10 sealed = 24.
      {"no fields: the sealed empty body", nullptr,
       {0xDD, 0x07, 0x18, 0x00, 0x00, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0xAA, 0xBB, 0x00, 0x00,
        0x00, 0x00}},
      // N = 15 clear bytes + 18 sealed = 33.
      {"one field", "1",
       {0xDD, 0x07, 0x21, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x6B, 0x02, 0x00, 0xAA, 0xBB, 0x00,
        0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    qmxPassThroughTable table;
    table.replace(2, kBlock);
    platform::Dictionary request;
    request.set("Action", platform::Value(std::string(c.value ? "1" : "46")));
    if (c.value) {
      request.set("ReqNo", platform::Value(std::string("k")));
      request.set("a", platform::Value(std::string(c.value)));
    }
    qmxRequestContext context;
    context.kind = 2;
    context.passThrough = &table;
    context.random = testsupport::fixedRandom();
    const Bytes client = qmxPackJY2013Request("", request, context).bytes;

    const Bytes plain = c.value ? kFieldA : Bytes{};
    const Bytes sealed = brokersim::sealFramed(plain, keys_.requests, kHead);
    const Bytes sim = simFrame(c.value ? 1 : 46, c.value ? "k" : "", kBlock, sealed);
    EXPECT_EQ(client, sim);

    ASSERT_GE(client.size(), c.literalClear.size());
    EXPECT_EQ(Bytes(client.begin(), client.begin() + static_cast<ptrdiff_t>(c.literalClear.size())), c.literalClear);
    const Bytes sealedPart(client.begin() + static_cast<ptrdiff_t>(c.literalClear.size()), client.end());
    if (!c.value) {
      EXPECT_EQ(sealedPart, kSealedEmpty);
    }
    // The server opens the client's sealed part to the field pair written by hand.
    EXPECT_EQ(brokersim::openFramed(sealedPart, keys_.requests), plain);
  }
}

TEST_F(BrokerFormatTest, AnswerWrittenByTheServerIsTheOneTheClientReads) {
  struct Case {
    const char* why;
    brokersim::Fields fields;
    Bytes plain;
    Bytes literalClear;
  };
  const Case cases[] = {
      // Action 1004 = EC 03; N = 15 clear bytes + 10 sealed = 25.
      {"no fields", {}, {},
       {0xDD, 0x07, 0x19, 0x00, 0x00, 0x00, 0xEC, 0x03, 0x00, 0x00, 0x01, 0x00, 0x6B, 0x02, 0x00, 0xAA, 0xBB, 0x00,
        0x00, 0x00, 0x00}},
      // N = 15 + 18 = 33.
      {"one field", {{"a", "1"}}, kFieldA,
       {0xDD, 0x07, 0x21, 0x00, 0x00, 0x00, 0xEC, 0x03, 0x00, 0x00, 0x01, 0x00, 0x6B, 0x02, 0x00, 0xAA, 0xBB, 0x00,
        0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    brokersim::AnswerFrame frame;
    frame.action = 1004;
    frame.requestKey = "k";
    frame.passThrough = kBlock;
    frame.fields = c.fields;
    const brokersim::AnswerWriter writer(2, brokersim::kProtocol2013, brokersim::CipherMode::Framed, keys_);
    const Bytes sim = writer.write(frame, kHead);
    EXPECT_EQ(sim, clientAnswer(1004, "k", kBlock, c.plain));

    ASSERT_GE(sim.size(), c.literalClear.size());
    EXPECT_EQ(Bytes(sim.begin(), sim.begin() + static_cast<ptrdiff_t>(c.literalClear.size())), c.literalClear);
    if (c.plain.empty()) {
      EXPECT_EQ(Bytes(sim.begin() + static_cast<ptrdiff_t>(c.literalClear.size()), sim.end()), kSealedEmpty);
    }

    // The client's reader takes the server's frame to the record: the clear body part, then
    // the field pairs as written by hand.
    qmxAnswerFraming framing(qmxAnswerMarker(2, kqmxVersion2013));
    framing.append(sim);
    std::span<const uint8_t> body;
    ASSERT_EQ(framing.next(body), qmxAnswerError::None);
    qmxPassThroughTable table;
    qmxAnswerUnpack unpack(2, &table);
    platform::Data record;
    if (c.plain.empty()) {
      // Nothing to decipher: the client delivers no answer for it.
      EXPECT_EQ(unpack.unpack(body, record), qmxAnswerError::DecipherFailed);
      continue;
    }
    ASSERT_EQ(unpack.unpack(body, record), qmxAnswerError::None);
    const Bytes clearBody(c.literalClear.begin() + 6, c.literalClear.end());
    EXPECT_EQ(record, cat({clearBody, c.plain}));
    EXPECT_EQ(table.blockForKind(2), kBlock);
  }
}

// The server's own copy of the format facts agrees with the client's.
TEST_F(BrokerFormatTest, ConstantsAgreeWithTheClients) {
  using namespace brokersim;
  EXPECT_EQ(kProtocol2013, kqmxVersion2013);
  EXPECT_EQ(kProtocol2011, kqmxVersion2011);
  EXPECT_EQ(kMarker2013, kqmxJYData2013);
  EXPECT_EQ(kMarker2011, kqmxJYData);
  EXPECT_EQ(kMarker2003Text, kqmxHQData);
  EXPECT_EQ(kLengthBytes, kqmxLengthBytes);
  EXPECT_EQ(kShortBytes, kqmxShortLengthBytes);
  EXPECT_EQ(kClearHeaderFixed, kqmx2013FixedClearBytes);
  EXPECT_EQ(kKeyAt, kqmx2013KeyOffset);
  EXPECT_EQ(kKeyLengthAt, kqmx2013KeyLengthOffset);
  EXPECT_EQ(kFramedOverhead, kqmxPacketOverhead);
  EXPECT_EQ(kCompressedTag, kqmxZlibTag);
  // The shipped key settings, read by each side from its own list.
  EXPECT_EQ(keys_.requests.digits, qmxFramedKeyForSending()->digits);
  EXPECT_EQ(keys_.requests.positions, qmxFramedKeyForSending()->positions);
  EXPECT_EQ(keys_.answers.digits, qmxFramedKeyForReceiving()->digits);
  EXPECT_EQ(keys_.answers.positions, qmxFramedKeyForReceiving()->positions);
  EXPECT_EQ(keys_.answers.masks, qmxFramedKeyForReceiving()->masks);
  EXPECT_EQ(keys_.plainRequests, qmxPlainKeyForSending());
  EXPECT_EQ(keys_.plainAnswers, qmxPlainKeyForReceiving());
}

}  // namespace
