/*
 * Checks the bytes of outgoing requests in the 2013 and 2011 layouts. A dictionary of fields and a
 * context (kind, block table, random source) go into a packer, and the result holds the packet
 * bytes, the action, the resend mark and an error. Some tests compare whole packets with bytes
 * written by hand; others take the packet apart with read2013 or deciphered and compare the plain
 * body. The packers also write to the dictionary they are given, so several tests look at it after
 * the call. A fixed random source makes the ciphered part repeatable.
 */
#include "Kestrum/qmxSocket/qmxRequestPacket.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "Kestrum/base/qmxCipherKeys.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/WireBytes.h"
#include "tests/support/WireGlobals.h"

namespace {

using testsupport::Bytes;
using testsupport::bytesOf;
using testsupport::concat;
using testsupport::le16;
using testsupport::le32;
using platform::Dictionary;
using platform::Value;

// The ciphered form of a plain body as the sender makes it with the fixed header bytes.
Bytes enciphered(const Bytes& plain) {
  // This equals the packer's output only because context() hands the packer the same fixed random
  // source; with other random header bytes the golden comparisons would fail.
  if (plain.empty()) return {};
  return qmxFramedEncode(plain, *qmxFramedKeyForSending(), testsupport::fixedRandom());
}

// A frame that cannot be decoded comes back as the single byte 0xEE, which matches no body
// expected here, so the comparison in the calling test fails instead of passing on an empty
// result.
Bytes deciphered(std::span<const uint8_t> cipher) {
  if (cipher.empty()) return {};
  auto plain = qmxFramedDecode(cipher, *qmxFramedKeyForSending());
  return plain ? *plain : Bytes{0xEE};
}

// A 2013 request read back from its bytes, written from the layout alone.
struct Read2013 {
  uint16_t action = 0;
  std::string key;
  Bytes block;
  uint32_t plainLength = 0;
  Bytes body;  // deciphered and, when P > 0, inflated
};

// With key length R and block length L, the key starts at 12, the block at 14 + R, the plain
// length P at 14 + R + L and the body at 18 + R + L. For R = 1 and L = 2 the body starts at 21.
// The offsets are used without a size check, so call this only with a packet that was really
// packed; a refused one has no bytes at all.
Read2013 read2013(const Bytes& p) {
  Read2013 r;
  EXPECT_EQ(p[0], 0xDD);
  EXPECT_EQ(p[1], 0x07);
  // The length field counts what follows it, so the two marker bytes and its own four are left
  // out.
  EXPECT_EQ(qmxGetLE32(&p[2]), p.size() - 6);
  r.action = qmxGetLE16(&p[6]);
  const size_t keyLength = qmxGetLE16(&p[10]);
  r.key.assign(p.begin() + 12, p.begin() + 12 + keyLength);
  const size_t blockLength = qmxGetLE16(&p[12 + keyLength]);
  r.block.assign(p.begin() + 14 + keyLength, p.begin() + 14 + keyLength + blockLength);
  r.plainLength = qmxGetLE32(&p[14 + keyLength + blockLength]);
  r.body = deciphered(std::span<const uint8_t>(p).subspan(18 + keyLength + blockLength));
  // P is 0 for a body sent uncompressed. Otherwise it is the size before compression, which gives
  // the exact buffer for inflating.
  if (r.plainLength > 0) {
    Bytes inflated(r.plainLength);
    uLongf n = inflated.size();
    EXPECT_EQ(uncompress(inflated.data(), &n, r.body.data(), r.body.size()), Z_OK);
    EXPECT_EQ(n, r.plainLength);
    r.body = inflated;
  }
  return r;
}

// One body field of the 2013 layout: a 16-bit name length, the name, a 32-bit value length, the
// value. A one-letter name therefore costs 7 bytes on top of its value.
Bytes fieldPair(std::string_view name, const Bytes& value) {
  return concat({le16(uint16_t(name.size())), bytesOf(name), le32(uint32_t(value.size())), value});
}

// Gives each test its own block table, so blocks stored by one test do not reach the next. Tests
// change globals such as g_nqmxProtocol and g_newHeartBeat without setting them back in their own
// bodies.
class qmxRequestPacketTest : public testing::Test {
 protected:
  // The default kind 2 is the one the tests store their blocks under; a block under another kind
  // would not match the expected packets.
  qmxRequestContext context(int kind = 2) {
    qmxRequestContext c;
    c.kind = kind;
    c.passThrough = &table_;
    c.random = testsupport::fixedRandom();
    return c;
  }

  testsupport::TempAppBundle app_;
  testsupport::WireGlobals globals_;
  qmxPassThroughTable table_;
};

// With g_newHeartBeat set, action 46 (0x2E) ignores the stored block, the request key and even the
// resend mark. The length of 2 covers the action alone.
TEST_F(qmxRequestPacketTest, ShortHeartbeatIsEightFixedBytes) {
  g_newHeartBeat = 1;
  table_.replace(2, Bytes{0xAA});
  Dictionary dict{{"Action", "46"}, {"qmxIphoneReSend", "1"}, {"ReqNo", "k"}};
  const qmxRequestPacket p = qmxPackJY2013Request("", dict, context());
  EXPECT_EQ(p.bytes, Bytes({0xDD, 0x07, 0x02, 0x00, 0x00, 0x00, 0x2E, 0x00}));
  EXPECT_EQ(p.bytes, Bytes(kqmxShortHeartbeat.begin(), kqmxShortHeartbeat.end()));
  EXPECT_FALSE(p.reSend);
  EXPECT_EQ(p.action, 46);
}

// The byte table's example: a request without fields carries the 10-byte frame of its empty
// body (random header, then the checks of a CRC of 0 under the shipped masks).
TEST_F(qmxRequestPacketTest, FullHeartbeatCarriesTheBlockAndTheFrameOfItsEmptyBody) {
  table_.replace(2, Bytes{0xAA, 0xBB});
  Dictionary dict{{"Action", "46"}};
  const qmxRequestPacket p = qmxPackJY2013Request("", dict, context());
  // The length 24 is action 2, zero 2, key length 2, block length 2, block 2, plain length 4 and
  // the 10-byte frame.
  EXPECT_EQ(p.bytes, concat({{0xDD, 0x07}, le32(24), {0x2E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0xAA, 0xBB},
                             le32(0), {0x42, 0x43, 0x44, 0x45, 0xD9, 0x00, 0x00, 0x6C, 0x8F, 0xE1}}));
  EXPECT_EQ(p.error, qmxRequestError::None);
}

TEST_F(qmxRequestPacketTest, Small2013RequestGoldenBytes) {
  table_.replace(2, Bytes{0xAA, 0xBB});
  Dictionary dict{{"Action", "1"}, {"ReqNo", "k"}, {"a", "1"}};
  const qmxRequestPacket p = qmxPackJY2013Request("", dict, context());
  const Bytes plain{0x01, 0x00, 0x61, 0x01, 0x00, 0x00, 0x00, 0x31};
  // The 8 plain bytes grow by the 10-byte frame to 18, so N = 4 + 3 + 4 + 4 + 18 = 33. "Action"
  // and "ReqNo" travel in the header and do not appear in the body.
  const Bytes want = concat({{0xDD, 0x07, 0x21, 0x00, 0x00, 0x00},  // marker, N = 33
                             {0x01, 0x00, 0x00, 0x00},              // action 1, zero
                             {0x01, 0x00, 0x6B},                    // R = 1, "k"
                             {0x02, 0x00, 0xAA, 0xBB},              // L = 2, block
                             {0x00, 0x00, 0x00, 0x00},              // P = 0
                             enciphered(plain)});
  EXPECT_EQ(p.bytes, want);
  EXPECT_EQ(p.error, qmxRequestError::None);
  EXPECT_EQ(read2013(p.bytes).body, plain);
}

TEST_F(qmxRequestPacketTest, Small2011RequestGoldenBytes) {
  g_nqmxProtocol = 2011;
  Dictionary dict{{"Action", "5"}, {"a", "xy"}, {"c", "3"}};
  // This layout has no field names, key or block: the list "a|b" alone fixes which value stands
  // where. N is 12 plain bytes plus the 10-byte frame, 22 or 0x16.
  const qmxRequestPacket p = qmxPackJY2011Request("a|b", "", dict, context());
  // action 5, "a" = "xy", "b" missing: the empty default.
  const Bytes plain{0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x78, 0x79, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(p.bytes, concat({{0xDB, 0x07, 0x16, 0x00, 0x00, 0x00}, enciphered(plain)}));
  EXPECT_EQ(deciphered(std::span<const uint8_t>(p.bytes).subspan(6)), plain);
  // The fields outside the list go to "HsString" only.
  EXPECT_EQ(dict["HsString"], Value("\r\nc=3\r\n"));
}

TEST_F(qmxRequestPacketTest, ProtocolGlobalChoosesTheLayout) {
  Dictionary dict{{"Action", "1"}};
  // The first two bytes are the protocol number in little-endian order: DD 07 is 2013 and DB 07 is
  // 2011.
  EXPECT_EQ(qmxPackRequest("", "", dict, context()).bytes[0], 0xDD);
  g_nqmxProtocol = 2011;
  EXPECT_EQ(qmxPackRequest("", "", dict, context()).bytes[0], 0xDB);
}

// An empty list still counts as one nameless entry, so a zero length follows the action.
TEST_F(qmxRequestPacketTest, EmptyFieldList2011SendsActionAndOneEmptyValue) {
  g_nqmxProtocol = 2011;
  Dictionary dict{{"Action", "20401"}};
  const qmxRequestPacket p = qmxPackJY2011Request("", "", dict, context());
  EXPECT_EQ(deciphered(std::span<const uint8_t>(p.bytes).subspan(6)), concat({le16(20401), le32(0)}));
}

// Reserved names are matched without regard to case. Two of them still have an effect, giving the
// action and the key; the others here leave no trace in the body.
TEST_F(qmxRequestPacketTest, ReservedKeysStayOutOfTheBody) {
  Dictionary dict{{"reqno", "key-1"},          {"ACTION", "9"},        {"intacttoserver", "1"},
                  {"QMXIPHONERESEND", "1"},    {"QmxRequestParam", "p"}, {"qmxrequesturl", "u"},
                  {"QMXREQUESTCRC", "c"},      {"kept", "v"}};
  const Read2013 r = read2013(qmxPackJY2013Request("", dict, context()).bytes);
  EXPECT_EQ(r.action, 9);
  EXPECT_EQ(r.key, "key-1");
  EXPECT_EQ(r.body, fieldPair("kept", bytesOf("v")));
}

TEST_F(qmxRequestPacketTest, FieldValuesByKind) {
  Dictionary dict{{"Action", "1"},
                  {"名字", "值"},
                  {"zero", std::string("ab\0cd", 5)},
                  {"data", Bytes{0x00, 0xFF}},
                  {"number", 5},
                  {"missing", nullptr}};
  // Defaults go by position, with the first belonging to the action: "missing" is entry 5 counted
  // from 0 and takes "dflt". Only the null value does so; "number" is sent empty although "e"
  // stands at its place. Fields keep the dictionary's order.
  const Read2013 r = read2013(qmxPackJY2013Request("a|b|c|d|e|dflt", dict, context()).bytes);
  EXPECT_EQ(r.body, concat({fieldPair("名字", bytesOf("值")),          // name length 6 bytes
                            fieldPair("zero", bytesOf("ab")),           // text ends at its zero byte
                            fieldPair("data", Bytes{0x00, 0xFF}),       // data as it is
                            fieldPair("number", {}),                    // other kinds: empty
                            fieldPair("missing", bytesOf("dflt"))}));  // default at its position
}

TEST_F(qmxRequestPacketTest, ActionAndResendMark) {
  struct Case {
    const char* why;
    Dictionary dict;
    const char* defaults;
    uint16_t action;
    bool reSend;
  };
  // 65537 is 0x10001, and its low 16 bits are 1. The resend mark needs a text holding a nonzero
  // number, which is why the integer 1 and "yes" both leave it off.
  const Case cases[] = {
      {"action from the dictionary", {{"action", "20401"}}, "7", 20401, false},
      {"empty action takes the first default", {{"Action", ""}}, "7|8", 7, false},
      {"no action, no defaults", {}, "", 0, false},
      {"action kept in 16 bits", {{"Action", "65537"}}, "", 1, false},
      {"resend 1", {{"Action", "1"}, {"qmxIphoneReSend", "1"}}, "", 1, true},
      {"resend in another case", {{"Action", "1"}, {"QMXIPHONERESEND", "2"}}, "", 1, true},
      {"resend 0", {{"Action", "1"}, {"qmxIphoneReSend", "0"}}, "", 1, false},
      {"resend empty", {{"Action", "1"}, {"qmxIphoneReSend", ""}}, "", 1, false},
      {"resend not a number", {{"Action", "1"}, {"qmxIphoneReSend", "yes"}}, "", 1, false},
      {"resend must be a text", {{"Action", "1"}, {"qmxIphoneReSend", 1}}, "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (int protocol : {2013, 2011}) {
      // Packing can change the dictionary, for example by adding "HsString", so each layout starts
      // from a fresh copy.
      Dictionary dict = c.dict;
      const qmxRequestPacket p = protocol == 2013 ? qmxPackJY2013Request(c.defaults, dict, context())
                                                  : qmxPackJY2011Request("", c.defaults, dict, context());
      EXPECT_EQ(p.action, c.action);
      EXPECT_EQ(p.reSend, c.reSend);
      // In the 2011 layout the action lies inside the ciphered body, so only the 2013 packet shows
      // it at a fixed offset.
      if (protocol == 2013) {
        EXPECT_EQ(qmxGetLE16(&p.bytes[6]), c.action);
      }
    }
  }
}

// A reference counts only when it is the entire value, so "pre($Account)" stays as written. The
// name is looked up without regard to case, an unknown one stays as literal text, and a resolved
// value is also stored back in the dictionary.
TEST_F(qmxRequestPacketTest, WholeValueReferencesUnder2013) {
  Dictionary dict{{"Action", "1"}, {"acct", "($Account)"}, {"x", "($nothing)"}, {"y", "pre($Account)"},
                  {"account", "123"}};
  const Read2013 r = read2013(qmxPackJY2013Request("", dict, context()).bytes);
  EXPECT_EQ(r.body, concat({fieldPair("acct", bytesOf("123")), fieldPair("x", bytesOf("($nothing)")),
                            fieldPair("y", bytesOf("pre($Account)")), fieldPair("account", bytesOf("123"))}));
  EXPECT_EQ(dict["acct"], Value("123"));
  EXPECT_EQ(dict["x"], Value("($nothing)"));
}

TEST_F(qmxRequestPacketTest, ReferenceLookupCanComeFromElsewhere) {
  qmxRequestContext c = context();
  c.references = [](std::string_view name) -> std::optional<Value> {
    if (name == "QMXTOKEN_1") return Value("tok");
    return std::nullopt;
  };
  // A lookup given in the context replaces the one in the dictionary: "t" is a field here, yet
  // "($t)" stays unresolved because the callback does not know that name.
  Dictionary dict{{"Action", "1"}, {"t", "($QMXTOKEN_1)"}, {"u", "($t)"}};
  const Read2013 r = read2013(qmxPackJY2013Request("", dict, c).bytes);
  EXPECT_EQ(r.body, concat({fieldPair("t", bytesOf("tok")), fieldPair("u", bytesOf("($t)"))}));
}

TEST_F(qmxRequestPacketTest, WholeValueReferencesUnder2011) {
  g_nqmxProtocol = 2011;
  Dictionary dict{{"Action", "2"}, {"a", "($B)"}, {"b", "bee"}, {"c", "($none)"}, {"d", "($b)"}, {"n", 4}};
  const qmxRequestPacket p = qmxPackJY2011Request("a|c|b", "", dict, context());
  // "c" names nothing: it puts no bytes at all into the packet.
  EXPECT_EQ(deciphered(std::span<const uint8_t>(p.bytes).subspan(6)),
            concat({le16(2), le32(3), bytesOf("bee"), le32(3), bytesOf("bee")}));
  EXPECT_EQ(dict["a"], Value("bee"));
  // Outside the list: "d" resolves, non-text "n" is left out, and reserved "Action" too.
  EXPECT_EQ(dict["HsString"], Value("\r\nd=bee\r\n"));
  EXPECT_EQ(dict["d"], Value("bee"));

  // Outside the list an unknown reference is written as "(null)", whereas inside the list it is
  // dropped.
  Dictionary unknown{{"Action", "2"}, {"e", "($none)"}, {"f", "x"}};
  qmxPackJY2011Request("", "", unknown, context());
  EXPECT_EQ(unknown["HsString"], Value("\r\n\r\ne=(null)\r\nf=x\r\n"));

  // A caller's own "HsString" is kept, and the unlisted "f" is not added to it.
  Dictionary given{{"Action", "2"}, {"HsString", "keep"}, {"f", "x"}};
  qmxPackJY2011Request("", "", given, context());
  EXPECT_EQ(given["HsString"], Value("keep"));
}

TEST_F(qmxRequestPacketTest, CompressesOnlyAboveFiveHundredTwelveBytes) {
  // One field pair is 7 bytes plus its value: values of 505 and 506 bytes give bodies of
  // 512 and 513 bytes.
  struct Case {
    const char* why;
    Value value;
    size_t bodyBytes;
    bool compressed;
  };
  const Case cases[] = {
      {"512 bytes stay plain", std::string(505, 'x'), 512, false},
      {"513 bytes are compressed", std::string(506, 'x'), 513, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Dictionary dict{{"Action", "1"}, {"a", c.value}};
    const qmxRequestPacket p = qmxPackJY2013Request("", dict, context());
    const Read2013 r = read2013(p.bytes);
    EXPECT_EQ(r.plainLength, c.compressed ? c.bodyBytes : 0u);
    EXPECT_EQ(r.body.size(), c.bodyBytes);
    EXPECT_EQ(r.body, fieldPair("a", bytesOf(c.value.stringOrEmpty())));
    if (c.compressed) {
      // Key and block are empty here, so the fixed part is 18 bytes. The compressed packet must
      // come out smaller than that plus the plain body, even with the cipher frame included.
      EXPECT_LT(p.bytes.size(), 18 + c.bodyBytes);
    }
  }
}

TEST_F(qmxRequestPacketTest, BodyThatDoesNotShrinkGoesOutPlain) {
  Bytes noise(2000);
  uint32_t x = 12345;
  // A fixed seed gives the same noise in each run. At 2000 bytes the body is above the 512-byte
  // limit, but zlib cannot shrink bytes without a pattern.
  for (auto& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  Dictionary dict{{"Action", "1"}, {"a", noise}};
  const Read2013 r = read2013(qmxPackJY2013Request("", dict, context()).bytes);
  EXPECT_EQ(r.plainLength, 0u);
  EXPECT_EQ(r.body, fieldPair("a", noise));
}

// These lengths travel in 16 bits, where 65536 would be written as 0 and the reader would take the
// following bytes for the next part. The packer returns an error and no bytes instead.
TEST_F(qmxRequestPacketTest, ShortLengthsThatWouldWrapRefuseTheSend) {
  const std::string fits(65535, 'n');
  const std::string over(65536, 'n');
  struct Case {
    const char* why;
    Dictionary dict;
    Bytes block;
    qmxRequestError want;
  };
  const Case cases[] = {
      {"name of 65535 bytes", {{"Action", "1"}, {fits, "v"}}, {}, qmxRequestError::None},
      {"name of 65536 bytes", {{"Action", "1"}, {over, "v"}}, {}, qmxRequestError::NameTooLong},
      {"key of 65535 bytes", {{"Action", "1"}, {"ReqNo", fits}}, {}, qmxRequestError::None},
      {"key of 65536 bytes", {{"Action", "1"}, {"ReqNo", over}}, {}, qmxRequestError::KeyTooLong},
      {"block of 65535 bytes", {{"Action", "1"}}, Bytes(65535, 1), qmxRequestError::None},
      {"block of 65536 bytes", {{"Action", "1"}}, Bytes(65536, 1), qmxRequestError::PassThroughTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Replacing with an empty block keeps the stored one, so without the clear a case could
    // inherit the block of the case before it.
    table_.clear();
    table_.replace(2, c.block);
    Dictionary dict = c.dict;
    const qmxRequestPacket p = qmxPackJY2013Request("", dict, context());
    EXPECT_EQ(p.error, c.want);
    if (c.want == qmxRequestError::None) {
      const Read2013 r = read2013(p.bytes);
      EXPECT_EQ(r.block, c.block);
    } else {
      EXPECT_TRUE(p.bytes.empty());
    }
  }
  g_nqmxProtocol = 2011;
  Dictionary dict{{"Action", "1"}, {over, "v"}};
  EXPECT_EQ(qmxPackJY2011Request(over, "", dict, context()).error, qmxRequestError::None);  // no name on the wire
}

TEST_F(qmxRequestPacketTest, TraceMasksSecretsAndSubstitutedValues) {
  g_qmxLogLevel = 0x04;
  Dictionary dict{{"Action", "1"},       {"Password", "p4ss-1"},   {"newpwd", "p4ss-2"}, {"QMXTOKEN", "p4ss-3"},
                  {"Signature", "p4ss-4"}, {"MobileNo", "p4ss-5"}, {"acct", "($src)"},   {"src", "p4ss-6"},
                  {"Passwd", "p4ss-7"},    {"JYMM", "p4ss-8"},     {"txmm", "p4ss-9"},   {"stock", "600000"}};
  testing::internal::CaptureStderr();
  qmxPackJY2013Request("", dict, context());
  const std::string trace = testing::internal::GetCapturedStderr();
  // Finding an ordinary value proves that a trace was written; with empty output the searches for
  // secrets below would pass without testing anything.
  EXPECT_NE(trace.find("600000"), std::string::npos);
  EXPECT_NE(trace.find("******"), std::string::npos);
  // "src" has no secret name, but its value was substituted into "acct": masked in both.
  for (const char* secret : {"p4ss-1", "p4ss-2", "p4ss-3", "p4ss-4", "p4ss-5", "p4ss-6", "p4ss-7", "p4ss-8", "p4ss-9"}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(trace.find(secret), std::string::npos);
  }
  EXPECT_NE(trace.find("acct = \"******\""), std::string::npos) << trace;
  EXPECT_EQ(dict["Password"], Value("p4ss-1"));  // the dictionary itself is unchanged
}

TEST_F(qmxRequestPacketTest, SendTraceLine) {
  // The first number is printed in hexadecimal without a prefix, so 0x20 reads "20". The Chinese
  // words say that function 100 was sent or was not sent, and the ending says whether it can be
  // sent again.
  EXPECT_EQ(qmxSendTraceLine(2, 100, 5, 40, true), "2=发送功能号:100=5 sendLen=40,可重发");
  EXPECT_EQ(qmxSendTraceLine(0x20, 100, 0, 40, false), "20=未发送成功 功能号:100=0 sendLen=40,不可重发");
}

}  // namespace
