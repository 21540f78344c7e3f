/*
 * Checks a stream cipher, the two packet formats built on it, DES sealing and its Base64 text
 * form, mostly against a small model in the reference namespace. The fixture writes known settings
 * into a temporary bundle and sets two global mode switches; the library calls then pick keys and
 * format from those. Sending and receiving use different keys, so a packet the library encodes
 * cannot be fed to its own default decoder: decoding tests build their frames with the model under
 * the receiving keys. The mode switches and the log level outlive a test, so whatever changes them
 * has to put them back.
 */
#include "Kestrum/base/qmxCipher.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "Kestrum/base/qmxCipherKeys.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "tests/support/TempAppBundle.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Repeatable filler. The step of 37 alone would repeat after 256 bytes; the i >> 3 term adds 32 by
// then, so blocks of 256 differ and a mistake at the index wrap shows up. With seed 1 the bytes
// begin 1, 38, 75.
Bytes patternBytes(size_t n, uint8_t seed) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 37 + (i >> 3));
  return out;
}

// An independent model of the formats, written from their description only: it shares no
// code with the library, so agreement means both read the description the same way.
namespace reference {

// Shaped like RC4, but the table starts as 1..256 instead of 0..255, so published RC4 vectors do
// not apply. The value 256 is why the tables hold int and not uint8_t. The key must not be empty,
// since its size is a divisor, and key bytes after the 256th have no effect.
Bytes stream(const Bytes& key, const Bytes& in) {
  std::vector<int> s(256), t(256);
  for (int i = 0; i < 256; ++i) {
    s[i] = i + 1;
    t[i] = key[i % key.size()];
  }
  int j = 0;
  for (int i = 0; i < 256; ++i) {
    j = (j + s[i] + t[i]) % 256;
    std::swap(s[i], s[j]);
  }
  Bytes out;
  int i = 0;
  j = 0;
  for (uint8_t p : in) {
    i = (i + 1) % 256;
    j = (j + s[i]) % 256;
    std::swap(s[i], s[j]);
    // Two entries can add up to more than 255, so the sum is reduced before it indexes the table.
    // The entry found may be 256, which the second reduction turns into 0.
    const int k = s[(s[i] + s[j]) % 256];
    out.push_back(static_cast<uint8_t>(p ^ (k % 256)));
  }
  return out;
}

// The common reflected CRC-32, one bit at a time. 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32(const Bytes& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : data) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

uint8_t swapNibbles(uint8_t b) { return static_cast<uint8_t>(((b & 0x0F) << 4) | ((b & 0xF0) >> 4)); }

// Key material for one direction: 32 digits, the four indexes in them that a packet's header bytes
// overwrite, and the four values XORed into check bytes. Each position must be below the number of
// digits, because framed() does not test it.
struct Keys {
  std::string digits;
  std::array<int, 4> positions;
  std::array<int, 4> masks;
};

// Builds header (4), check bytes (3), ciphertext (n), check bytes (3), so a one-byte body makes 11
// bytes and ciphertext starts at offset 7. The CRC covers ciphertext only. Its two middle bytes
// are sent twice, nibble-swapped in front and masked behind; the lowest byte appears only in front
// and the highest only behind.
Bytes framed(const Bytes& body, const Keys& keys, const std::array<uint8_t, 4>& header) {
  Bytes key = bytesOf(keys.digits);
  // Has to come before the stream is made: the header bytes become part of the key, so equal
  // bodies under different headers encipher differently.
  for (int h = 0; h < 4; ++h) key[keys.positions[h]] = header[h];
  const Bytes cipher = stream(key, body);
  const uint32_t crc = crc32(cipher);
  const uint8_t c0 = crc & 0xFF, c1 = (crc >> 8) & 0xFF, c2 = (crc >> 16) & 0xFF, c3 = crc >> 24;
  Bytes out(header.begin(), header.end());
  out.push_back(c0 ^ keys.masks[0]);
  out.push_back(swapNibbles(c1));
  out.push_back(swapNibbles(c2));
  out.insert(out.end(), cipher.begin(), cipher.end());
  out.push_back(c1 ^ keys.masks[1]);
  out.push_back(c2 ^ keys.masks[2]);
  out.push_back(c3 ^ keys.masks[3]);
  return out;
}

}  // namespace reference

// Keys of the test's own, so the cipher is seen to take them from the settings.
const reference::Keys kSendKeys{"11223344556677889900112233445566", {0, 31, 7, 16}, {0x11, 0x22, 0x33, 0x44}};
// Positions and digits differ from the sending side while the masks are the same, because the
// settings have one set of masks for both directions.
const reference::Keys kReceiveKeys{"98765432109876543210987654321098", {5, 6, 30, 1}, {0x11, 0x22, 0x33, 0x44}};
const std::string kPlainSend = "13572468";
const std::string kPlainReceive = "86420975";
const std::string kKeyB = "0123456789ABCDEF0123456789ABCDEF";

// Replaces the random source with a fixed list, then reports nullopt once it is used up. The queue
// is held through a shared_ptr so that copies of the returned function draw from one list and do
// not each restart it.
qmxRandomSource sequence(std::vector<uint32_t> values) {
  auto queue = std::make_shared<std::deque<uint32_t>>(values.begin(), values.end());
  return [queue]() -> std::optional<uint32_t> {
    if (queue->empty()) return std::nullopt;
    const uint32_t v = queue->front();
    queue->pop_front();
    return v;
  };
}

// Gives each test a fresh settings table and framed mode. Tests that need another format call
// setMode themselves, and those that need other settings write the table again, which replaces it
// as a whole.
class qmxCipherTest : public testing::Test {
 protected:
  // Masks are decimal text here, 17 being the 0x11 of kSendKeys. The receiving positions carry
  // stray spaces on purpose: decoding works only if the reader accepts them.
  void SetUp() override {
    app_.writeStringsTable("qmxappsys", {{"qmxapp_packetkey_enc", kSendKeys.digits},
                                         {"qmxapp_packetkey_dec", kReceiveKeys.digits},
                                         {"qmxapp_packetpos_enc", "0,31,7,16"},
                                         {"qmxapp_packetpos_dec", " 5, 6,30,1"},
                                         {"qmxapp_packetmask1", "17"},
                                         {"qmxapp_packetmask2", "34"},
                                         {"qmxapp_packetmask3", "51"},
                                         {"qmxapp_packetmask4", "68"},
                                         {"qmxapp_packetkey_enc2011", kPlainSend},
                                         {"qmxapp_packetkey_dec2011", kPlainReceive},
                                         {"qmxapp_cipherkey_b", kKeyB}});
    setMode(2013, true);
  }
  void TearDown() override { setMode(savedProtocol_, savedEncode_); }

  static void setMode(int16_t protocol, bool encode) {
    g_nqmxProtocol = protocol;
    g_bqmxEncode = encode;
  }

  testsupport::TempAppBundle app_;
  // Member initialisers run before SetUp, so these hold the modes from before the test and
  // TearDown can restore them.
  int16_t savedProtocol_ = g_nqmxProtocol.load();
  bool savedEncode_ = g_bqmxEncode.load();
};

// Three things per case: output to a separate buffer matches the model, dataEncoded gives the same
// bytes in place, and a second pass with the same key undoes the first, since XOR with the same
// stream cancels out.
TEST_F(qmxCipherTest, StreamCipherMatchesReferenceAndRestores) {
  struct Case {
    const char* why;
    Bytes key;
    Bytes input;
  };
  const Case cases[] = {
      {"one-character key, one byte", bytesOf("k"), {0x00}},
      {"ten bytes", bytesOf("7E0D58A6B4F19C2E80D7A3F6915BE4C0"), patternBytes(10, 1)},
      {"longer than the table wraps", bytesOf("key"), patternBytes(700, 9)},
      {"key with high bytes", {0xFF, 0x80, 0x01, 0xFE}, patternBytes(64, 200)},
      {"key longer than the table", patternBytes(300, 77), patternBytes(33, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Bytes want = reference::stream(c.key, c.input);
    // Filled with 0xAA so that bytes the cipher failed to write would not pass for zeros it had
    // produced.
    Bytes out(c.input.size(), 0xAA);
    ASSERT_TRUE(DesConvert(c.key.data(), c.key.size(), c.input.data(), out.data(), out.size()));
    EXPECT_EQ(out, want);

    Bytes inPlace = c.input;
    ASSERT_TRUE(dataEncoded(c.key.data(), c.key.size(), inPlace.data(), inPlace.data(), inPlace.size()));
    EXPECT_EQ(inPlace, want);
    ASSERT_TRUE(DesConvert(c.key.data(), c.key.size(), inPlace.data(), inPlace.data(), inPlace.size()));
    EXPECT_EQ(inPlace, c.input);
  }
}

// Fixed answers guard against the model and the library sharing one mistake, which comparing the
// two could not reveal. The row of 24 zero bytes shows the bare key stream, because XOR with zero
// leaves it unchanged.
TEST_F(qmxCipherTest, StreamCipherKnownAnswers) {
  struct Case {
    const char* key;
    Bytes input;
    const char* wantHex;
  };
  const Case cases[] = {
      {"Key", bytesOf("Plaintext"), "93c6471be3bebf2311"},
      {"Wiki", bytesOf("pedia"), "1de1102ef3"},
      {"Secret", bytesOf("Attack at dawn"), "0bc20882709b0407885dc8d4cdbe"},
      {"0123456789ABCDEF0123456789ABCDEF", Bytes(24, 0), "9b09b129e330d47966dccf2ed5f426c96b1d35975159885f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Bytes out(c.input.size());
    ASSERT_TRUE(DesConvert(c.key, c.input.data(), out.data(), out.size()));
    std::string hex;
    // High nibble first. The comma joins both appends into the single statement the loop repeats.
    for (uint8_t b : out) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 0x0F];
    EXPECT_EQ(hex, c.wantHex);
  }
}

// Random keys and inputs, with lengths around where the key and the stream index wrap.
TEST_F(qmxCipherTest, StreamCipherMatchesReferenceOnRandomInputs) {
  // A constant seed makes each run use the same 130 key and input pairs, so a failure can be
  // reproduced from its trace.
  std::mt19937 rng(20261215);
  const auto randomBytes = [&rng](size_t n) {
    Bytes out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
    return out;
  };
  // The key table takes 256 bytes, hence 255, 256 and 257: at 257 the last key byte must make no
  // difference. Inputs straddle 256 and 512, where the stream index returns to 0.
  const size_t keyLengths[] = {1, 2, 3, 7, 8, 31, 32, 33, 100, 255, 256, 257, 300};
  const size_t inputLengths[] = {1, 2, 254, 255, 256, 257, 511, 512, 513, 1500};
  for (size_t keyLength : keyLengths) {
    for (size_t inputLength : inputLengths) {
      SCOPED_TRACE(testing::Message() << "key " << keyLength << " bytes, input " << inputLength << " bytes");
      const Bytes key = randomBytes(keyLength);
      const Bytes input = randomBytes(inputLength);
      Bytes out(inputLength);
      ASSERT_TRUE(DesConvert(key.data(), key.size(), input.data(), out.data(), out.size()));
      ASSERT_EQ(out, reference::stream(key, input));
    }
  }
}

TEST_F(qmxCipherTest, StreamCipherTextKeyAndRefusals) {
  const Bytes input = patternBytes(20, 5);
  Bytes out(input.size());
  // The text overload must use the characters without the terminating zero; a fourth key byte
  // would change the stream.
  ASSERT_TRUE(DesConvert("abc", input.data(), out.data(), out.size()));
  EXPECT_EQ(out, reference::stream(bytesOf("abc"), input));

  // A refused key must leave the output alone, and the 0x5A filling makes a stray write visible.
  Bytes untouched(4, 0x5A);
  EXPECT_FALSE(DesConvert("", input.data(), untouched.data(), untouched.size()));
  EXPECT_FALSE(DesConvert(static_cast<const char*>(nullptr), input.data(), untouched.data(), untouched.size()));
  EXPECT_EQ(untouched, Bytes(4, 0x5A));
  EXPECT_TRUE(DesConvert("abc", nullptr, nullptr, 0));  // zero length writes nothing
}

// Each header byte is the random value modulo 255, plus 1, which keeps it in 1..255. So 254 gives
// 255, 255 and 0xFFFFFFFF both give 1, 509 gives 255, and 300 gives 46.
TEST_F(qmxCipherTest, FramedEncodingMatchesReference) {
  struct Case {
    const char* why;
    Bytes body;
    std::vector<uint32_t> random;
    std::array<uint8_t, 4> header;
  };
  const Case cases[] = {
      {"one byte", {0x42}, {0, 1, 2, 3}, {1, 2, 3, 4}},
      {"random values wrap at 255", patternBytes(10, 7), {254, 255, 0xFFFFFFFFu, 509}, {255, 1, 1, 255}},
      {"large body", patternBytes(5000, 3), {100, 200, 300, 400}, {101, 201, 46, 146}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const platform::Data out = qmxencodeddata(c.body, sequence(c.random));
    EXPECT_EQ(out, reference::framed(c.body, kSendKeys, c.header));
    EXPECT_EQ(out.size(), c.body.size() + kqmxPacketOverhead);
  }
}

// Uses the default random source, unlike the tests with a scripted one, so it samples 1200 header
// bytes. Zero matters because the decoder refuses a frame that has one in its header.
TEST_F(qmxCipherTest, FramedHeaderBytesAreNeverZero) {
  for (int round = 0; round < 300; ++round) {
    const platform::Data out = qmxencodeddata(Bytes{0x07});
    ASSERT_EQ(out.size(), 11u);
    for (size_t h = 0; h < 4; ++h) ASSERT_NE(out[h], 0) << "round " << round;
  }
  // A header needs four values. With two, the encoder returns an empty result and not a partial
  // frame.
  EXPECT_TRUE(qmxencodeddata(Bytes{0x07}, sequence({1, 2})).empty()) << "random source ran dry";
  EXPECT_TRUE(qmxencodeddata(Bytes{}).empty());
}

TEST_F(qmxCipherTest, FramedDecodingVerifiesBeforeDeciphering) {
  // The explicit length keeps the embedded zeros, which would otherwise end the text. The literal
  // is split because "\x010" would be read as one hex escape; the pieces make 7 + 4 + 1 = 12
  // bytes.
  const Bytes body = bytesOf(std::string_view("ErrorNo\0\0\0\x01" "0", 12));
  const Bytes frame = reference::framed(body, kReceiveKeys, {9, 200, 17, 255});
  auto decoded = qmxdecodeddata(frame.data(), frame.size());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, body);

  // The sender's direction uses other keys: its own frames do not verify-and-decipher here.
  const Bytes foreign = reference::framed(body, kSendKeys, {9, 200, 17, 255});
  // Both directions share the masks, so the check bytes agree even though digits and positions
  // differ. A value returned from decoding therefore does not prove that the right key was used.
  auto wrongKey = qmxdecodeddata(foreign.data(), foreign.size());
  ASSERT_TRUE(wrongKey.has_value()) << "checks cover the ciphertext only";
  EXPECT_NE(*wrongKey, body);

  // Each failed check is reported on the console (log bit 2) with the bytes compared.
  const int savedLevel = g_qmxLogLevel.exchange(0x02);
  Bytes flipped = frame;
  // Offset 7 is the first ciphertext byte, while the second frame below has a trailing check byte
  // altered. Together they must produce both console messages.
  flipped[7] ^= 0x01;
  Bytes retrailed = frame;
  retrailed[frame.size() - 2] ^= 0x01;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(qmxdecodeddata(flipped.data(), flipped.size()).has_value());
  EXPECT_FALSE(qmxdecodeddata(retrailed.data(), retrailed.size()).has_value());
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("crc2不一致 "), std::string::npos);
  EXPECT_NE(console.find("crc1不一致 "), std::string::npos);

  // Silences the console for the many refusals that follow.
  g_qmxLogLevel = 0;
  // Flips each of the 96 ciphertext bits in turn. A CRC-32 changes with any single flipped bit,
  // and the check bytes carry all 32 of its bits, so none may slip through.
  for (size_t bit = 0; bit < body.size() * 8; ++bit) {
    Bytes damaged = frame;
    damaged[7 + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_FALSE(qmxdecodeddata(damaged.data(), damaged.size()).has_value()) << "ciphertext bit " << bit;
  }
  // The six check bytes, three before the ciphertext and three after. Each must be compared in
  // full, so the lowest bit, the highest bit and all bits together are disturbed.
  for (size_t at : {size_t{4}, size_t{5}, size_t{6}, frame.size() - 3, frame.size() - 2, frame.size() - 1}) {
    for (uint8_t delta : {0x01, 0x80, 0xFF}) {
      Bytes damaged = frame;
      damaged[at] ^= delta;
      EXPECT_FALSE(qmxdecodeddata(damaged.data(), damaged.size()).has_value()) << "check byte at " << at;
    }
  }
  g_qmxLogLevel = savedLevel;
}

// Ten bytes are overhead with no ciphertext, so 11 is the shortest frame that can decode. The same
// 11 bytes are accepted at full length, which shows that the length alone caused the refusals.
TEST_F(qmxCipherTest, FramedDecodingRefusesShortFramesAndZeroHeaderBytes) {
  const Bytes eleven = reference::framed({0x33}, kReceiveKeys, {1, 2, 3, 4});
  for (size_t length = 0; length <= 10; ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(qmxdecodeddata(eleven.data(), length).has_value());
  }
  EXPECT_FALSE(qmxdecodeddata(nullptr, 11).has_value());
  EXPECT_TRUE(qmxdecodeddata(eleven.data(), eleven.size()).has_value());

  for (size_t h = 0; h < 4; ++h) {
    std::array<uint8_t, 4> header{7, 7, 7, 7};
    header[h] = 0;
    // The model builds the check bytes for this very header, so they match; only the rule against
    // zero header bytes can refuse the frame.
    const Bytes frame = reference::framed(patternBytes(16, 1), kReceiveKeys, header);
    EXPECT_FALSE(qmxdecodeddata(frame.data(), frame.size()).has_value()) << "header byte " << h;
  }
}

// Deciphering behind bytes a caller already holds, or where the bytes lie, gives what
// deciphering alone gives, and leaves those bytes as they were when that gives nothing.
TEST_F(qmxCipherTest, DecipheringBehindHeldBytesMatchesDecipheringAlone) {
  const Bytes body = patternBytes(300, 11);
  const Bytes frame = reference::framed(body, kReceiveKeys, {9, 200, 17, 255});
  Bytes damaged = frame;
  damaged[8] ^= 0x10;
  Bytes zeroHeader = frame;
  zeroHeader[2] = 0;
  const Bytes garbage = patternBytes(40, 99);
  struct Case {
    const char* why;
    int16_t protocol;
    const Bytes* input;
    size_t length;  // of input, at most its size
  };
  // A length below the frame's own cuts it off, so its last bytes are then ciphertext read as
  // check bytes.
  const Case cases[] = {
      {"framed", 2013, &frame, frame.size()},
      {"framed, one byte more than the overhead", 2013, &frame, kqmxPacketOverhead + 1},
      {"framed, the overhead alone", 2013, &frame, kqmxPacketOverhead},
      {"framed, a damaged ciphertext", 2013, &damaged, damaged.size()},
      {"framed, a zero header byte", 2013, &zeroHeader, zeroHeader.size()},
      {"framed, no bytes", 2013, &frame, 0},
      {"no buffer", 2013, nullptr, 11},
      {"plain", 2011, &garbage, garbage.size()},
      {"plain, no bytes", 2011, &garbage, 0},
  };
  const Bytes held = bytesOf("held:");
  // Damaged frames may log while they are refused; the text is captured and dropped to keep the
  // test output readable.
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    setMode(c.protocol, false);
    const uint8_t* bytes = c.input ? c.input->data() : nullptr;
    const std::optional<platform::Data> alone = qmxdecodeddata(bytes, c.length);
    platform::Data behind = held;
    const bool appended = qmxdecodeddataAppend(bytes, c.length, behind);
    // The appending form reports success only when it added bytes, so an empty result counts as
    // failure.
    EXPECT_EQ(appended, alone && !alone->empty());
    Bytes expected = held;
    if (appended) expected.insert(expected.end(), alone->begin(), alone->end());
    EXPECT_EQ(behind, expected);
    // Deciphered where they lie: the plain bytes from the first byte on, or nothing changed.
    if (c.input) {
      // Copies only the bytes the case covers, since the in-place form takes its length from the
      // buffer. The null case has nothing to copy and is skipped.
      Bytes inPlace(c.input->begin(), c.input->begin() + static_cast<ptrdiff_t>(c.length));
      const Bytes before = inPlace;
      const std::optional<size_t> plain = qmxdecodeddataInPlace(inPlace);
      EXPECT_EQ(plain.has_value(), appended);
      if (plain) {
        // The return value is the count of plain bytes, which for a frame is ten less than the
        // buffer: 310 bytes in, 300 out. What lies after them is not checked.
        EXPECT_EQ(Bytes(inPlace.begin(), inPlace.begin() + static_cast<ptrdiff_t>(*plain)), *alone);
      } else {
        EXPECT_EQ(inPlace, before);
      }
    }
  }
  testing::internal::GetCapturedStderr();
  setMode(2013, false);
  platform::Data fresh;
  ASSERT_TRUE(qmxdecodeddataAppend(frame.data(), frame.size(), fresh));
  EXPECT_EQ(fresh, body);
}

// With the key passed in, decoding can use the sending key, so library output is decoded by the
// library here without the model.
TEST_F(qmxCipherTest, ExplicitKeyFormsRoundTrip) {
  const auto sending = qmxFramedKeyForSending();
  ASSERT_TRUE(sending.has_value());
  const Bytes body = patternBytes(100, 42);
  const platform::Data frame = qmxFramedEncode(body, *sending, sequence({5, 6, 7, 8}));
  auto back = qmxFramedDecode(frame, *sending);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, body);
}

// Key material built by hand rather than read from the settings may put a head byte past
// the key: both directions refuse it instead of writing there.
TEST_F(qmxCipherTest, ExplicitKeyWithAPositionOutsideItGivesNothing) {
  auto key = qmxFramedKeyForSending();
  ASSERT_TRUE(key.has_value());
  const Bytes body = patternBytes(40, 3);
  // Made with the intact key, so when decoding refuses it below, the spoilt position is the cause.
  // The key has 32 digits, which makes 31 the last valid position and 32 the first outside.
  const platform::Data good = qmxFramedEncode(body, *key, sequence({5, 6, 7, 8}));
  ASSERT_FALSE(good.empty());
  for (const uint8_t position : {uint8_t{32}, uint8_t{200}, uint8_t{255}}) {
    SCOPED_TRACE(static_cast<int>(position));
    qmxFramedPacketKey spoilt = *key;
    spoilt.positions[2] = position;
    EXPECT_TRUE(qmxFramedEncode(body, spoilt, sequence({5, 6, 7, 8})).empty());
    EXPECT_FALSE(qmxFramedDecode(good, spoilt).has_value());
  }
}

// Plain format is the bare stream cipher: no header, so an exhausted random source does no harm,
// and no check bytes, so any five bytes decode to something. Only empty input is refused.
TEST_F(qmxCipherTest, PlainModeKeepsLengthAndChecksNothing) {
  setMode(2011, false);
  const Bytes body = patternBytes(23, 8);
  const platform::Data out = qmxencodeddata(body, sequence({}));
  EXPECT_EQ(out, reference::stream(bytesOf(kPlainSend), body));

  const Bytes garbage = patternBytes(5, 99);
  auto decoded = qmxdecodeddata(garbage.data(), garbage.size());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, reference::stream(bytesOf(kPlainReceive), garbage));
  EXPECT_FALSE(qmxdecodeddata(garbage.data(), 0).has_value());

  // Plain format needs both protocol 2011 and the encode switch off. Changing either one brings
  // back framing, seen here by the ten extra bytes.
  setMode(2011, true);
  EXPECT_EQ(qmxencodeddata(body, sequence({0, 0, 0, 0})).size(), body.size() + kqmxPacketOverhead);
  setMode(2013, false);
  EXPECT_EQ(qmxencodeddata(body, sequence({0, 0, 0, 0})).size(), body.size() + kqmxPacketOverhead);
}

// Each write replaces the table, so one setting is malformed and the others take their defaults. A
// malformed value yields nothing; it does not fall back to its own default, which would hide a
// configuration mistake behind a wrong key.
TEST_F(qmxCipherTest, MalformedPacketSettingsGiveNothing) {
  struct Case {
    const char* why;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"key one digit short", "qmxapp_packetkey_enc", "1122334455667788990011223344556"},
      {"key with a letter", "qmxapp_packetkey_enc", "1122334455667788990011223344556x"},
      {"positions repeat", "qmxapp_packetpos_enc", "1,2,3,1"},
      {"position past the key", "qmxapp_packetpos_enc", "1,2,3,32"},
      {"three positions", "qmxapp_packetpos_enc", "1,2,3"},
      {"mask too large", "qmxapp_packetmask3", "256"},
      {"mask not a number", "qmxapp_packetmask1", "0x11"},
  };
  const Bytes body = patternBytes(12, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    app_.writeStringsTable("qmxappsys", {{c.key, c.value}});
    EXPECT_TRUE(qmxencodeddata(body, sequence({1, 2, 3, 4})).empty());
  }
  // The plain key is held to its length too: seven digits, where the fixture's working key has
  // eight.
  app_.writeStringsTable("qmxappsys", {{"qmxapp_packetkey_dec2011", "1234567"}});
  setMode(2011, false);
  EXPECT_FALSE(qmxdecodeddata(body.data(), body.size()).has_value());
}

// An empty table removes the fixture's settings, so every lookup here has to find the built-in
// value. This also proves that those defaults pass the checks on length, digits and positions.
TEST_F(qmxCipherTest, DefaultsApplyWithoutSettings) {
  app_.writeStringsTable("qmxappsys", {});
  const auto& s = qmxCipherSettings::kPacketKeyEnc;
  EXPECT_EQ(qmxCipherSettingValue(s), s.defaultValue);
  ASSERT_TRUE(qmxFramedKeyForSending().has_value());
  ASSERT_TRUE(qmxFramedKeyForReceiving().has_value());
  ASSERT_TRUE(qmxPlainKeyForSending().has_value());
  ASSERT_TRUE(qmxPlainKeyForReceiving().has_value());
  EXPECT_EQ(qmxCipherKeyA(), qmxCipherSettings::kKeyA.defaultValue);
  const Bytes data = patternBytes(40, 1);
  EXPECT_EQ(qmxEncryptData(data), reference::stream(bytesOf(qmxCipherSettings::kKeyB.defaultValue), data));
}

TEST_F(qmxCipherTest, FileCipherUsesKeyBAndRestores) {
  const Bytes data = patternBytes(1000, 77);
  const platform::Data once = qmxEncryptData(data);
  EXPECT_EQ(once, reference::stream(bytesOf(kKeyB), data));
  // Enciphering is its own inverse, so one function serves for both writing and reading.
  EXPECT_EQ(qmxEncryptData(once), data);
  EXPECT_TRUE(qmxEncryptData(Bytes{}).empty());
}

TEST_F(qmxCipherTest, DesRoutinesTakeTheFirstEightKeyBytes) {
  const Bytes data = bytesOf("account=123456&password=secret");
  const auto sealed = qmxDESEncrypt(data, "abcdefgh-rest-is-ignored");
  ASSERT_TRUE(sealed.has_value());
  // The text is 30 bytes and padding fills it to the next multiple of 8, giving 32.
  EXPECT_EQ(sealed->size(), 32u);
  EXPECT_EQ(qmxDESEncrypt(data, "abcdefgh"), sealed);
  auto opened = qmxDESDecrypt(*sealed, "abcdefghXYZ");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, data);

  // A short key is zero-padded.
  EXPECT_EQ(qmxDESEncrypt(data, "abc"), qmxDESEncrypt(data, std::string_view("abc\0\0\0\0\0", 8)));

  // Only eight bytes count, yet the whole key's length is limited: 32 characters are accepted and
  // 33 are refused in both directions.
  const std::string limit(32, 'k');
  EXPECT_TRUE(qmxDESEncrypt(data, limit).has_value());
  EXPECT_FALSE(qmxDESEncrypt(data, limit + "k").has_value());
  EXPECT_FALSE(qmxDESDecrypt(*sealed, limit + "k").has_value());

  // Compares values and not has_value(), because a wrong key can by chance leave valid-looking
  // padding and return garbage.
  EXPECT_NE(qmxDESDecrypt(*sealed, "zzzzzzzz"), std::optional<platform::Data>(data));
  EXPECT_FALSE(qmxDESDecrypt(Bytes(7, 1), "abcdefgh").has_value()) << "not a whole block";
}

// The last text is over 300 bytes, long enough that an encoder which wraps its lines would insert
// breaks; the result must be one unbroken line.
TEST_F(qmxCipherTest, Base64TextRoundTrip) {
  const std::string texts[] = {"a", "13800138000", "中文测试：证券交易客户端", std::string(300, 'x') + "尾"};
  for (const std::string& text : texts) {
    // The cut counts bytes and may split a Chinese character, which is harmless in a trace label.
    SCOPED_TRACE(text.substr(0, 20));
    const std::string sealed = base64StringFromText(text);
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.find_first_of("\r\n "), std::string::npos);
    EXPECT_EQ(textFromBase64String(sealed), text);
  }
  EXPECT_EQ(base64StringFromText(""), "");
  // Failure is reported as an empty string, the same answer as for empty input, so callers cannot
  // tell the two apart.
  EXPECT_EQ(textFromBase64String(""), "");
  EXPECT_EQ(textFromBase64String("!!!!"), "");
  EXPECT_EQ(textFromBase64String("QUJDREVGR0g="), "") << "8 bytes that do not decrypt with valid padding";

  // Only the first 8 bytes of the text key count; another key gives another text.
  const std::string defaultSealed = base64StringFromText("中文");
  app_.writeStringsTable("qmxappsys", {{"qmxapp_textdeskey", "tqpwoerhDIFFERENT"}});
  EXPECT_EQ(base64StringFromText("中文"), defaultSealed);
  app_.writeStringsTable("qmxappsys", {{"qmxapp_textdeskey", "another!"}});
  EXPECT_NE(base64StringFromText("中文"), defaultSealed);
  app_.writeStringsTable("qmxappsys", {{"qmxapp_textdeskey", std::string(33, 'k')}});
  EXPECT_EQ(base64StringFromText("中文"), "");
}

// Needs no fixture, since it reads the default values directly. It pins the shipped masks:
// changing one would make this side unable to exchange frames with a peer that still uses the old
// value.
TEST(qmxCipherFormatTest, CheckBytesOfTheDocumentedExample) {
  // The header's example: CRC-32 0x12345678 under the shipped masks.
  const auto mask = [](const qmxCipherSetting& s) { return std::stoi(std::string(s.defaultValue)); };
  const uint32_t crc = 0x12345678;
  // Splits from the low end: 0x78, 0x56, 0x34, 0x12. The first check byte 0xA1 therefore implies a
  // mask of 0xD9.
  const uint8_t c0 = crc & 0xFF, c1 = (crc >> 8) & 0xFF, c2 = (crc >> 16) & 0xFF, c3 = crc >> 24;
  EXPECT_EQ(c0 ^ mask(qmxCipherSettings::kPacketMask1), 0xA1);
  EXPECT_EQ(reference::swapNibbles(c1), 0x65);
  EXPECT_EQ(reference::swapNibbles(c2), 0x43);
  EXPECT_EQ(c1 ^ mask(qmxCipherSettings::kPacketMask2), 0x3A);
  EXPECT_EQ(c2 ^ mask(qmxCipherSettings::kPacketMask3), 0xBB);
  EXPECT_EQ(c3 ^ mask(qmxCipherSettings::kPacketMask4), 0xF3);
  EXPECT_EQ(kqmxPacketOverhead, 10u);
}

}  // namespace
