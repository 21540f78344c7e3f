/*
 * Checks how the body of a received answer becomes a record, which error a damaged body gives and
 * when its pass-through block is stored. Test bodies are built from the inside out: field pairs,
 * compressed or not, then serverCipher, then under 2013 a clear part in front. The fixture hands
 * each body to a fresh qmxAnswerUnpack, so only table_ carries anything from one call to the next.
 * The layout is chosen by the global g_nqmxProtocol, which has to be set before the call to
 * unpack.
 */
#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxCipherKeys.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/WireBytes.h"
#include "tests/support/WireCompress.h"
#include "tests/support/WireGlobals.h"

namespace {

using testsupport::Bytes;
using testsupport::bytesOf;
using testsupport::concat;
using testsupport::le16;
using testsupport::le32;
using testsupport::serverCipher;
using testsupport::zlibOf;

// Names and values differ in each pair, so a lost or swapped pair shows in a comparison. Pair 0 is
// "F0" = "value 0", 2 + 2 + 4 + 7 = 15 bytes; three pairs take 15 + 15 + 16 = 46.
Bytes fieldPairs(int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    const std::string name = "F" + std::to_string(i);
    const std::string value = "value " + std::to_string(i * 7);
    out = concat({out, le16(uint16_t(name.size())), bytesOf(name), le32(uint32_t(value.size())), bytesOf(value)});
  }
  return out;
}

// One field pair of exactly `total` bytes (at least 7).
Bytes pairOfSize(size_t total) { return concat({le16(1), bytesOf("F"), le32(uint32_t(total - 7)), Bytes(total - 7, 'v')}); }

// The clear part of a 2013 answer: action, 2 bytes, key, block, P.
Bytes clear2013(uint16_t action, std::string_view key, const Bytes& block, uint32_t plainLength) {
  // Both sizes are cut to 16 bits, so key and block must stay below 65536 bytes. With key "k" and
  // no block this gives 2 + 2 + 2 + 1 + 2 + 4 = 13 bytes; the least possible is 12. A plainLength
  // of 0 announces a body that is not compressed.
  return concat({le16(action), {0, 0}, le16(uint16_t(key.size())), bytesOf(key), le16(uint16_t(block.size())), block,
                 le32(plainLength)});
}

class qmxAnswerUnpackTest : public testing::Test {
 protected:
  // Kind 2 is fixed here, so the tests look for stored blocks under blockForKind(2).
  qmxAnswerError unpack(const Bytes& body, Bytes& record, uint32_t cap = kqmxDefaultMaxAnswerBytes) {
    qmxAnswerUnpack unpacker(2, &table_, cap);
    return unpacker.unpack(body, record);
  }

  testsupport::TempAppBundle app_;
  // Several tests count on the 2013 layout from their first line, while those that assign
  // g_nqmxProtocol do not put it back themselves.
  testsupport::WireGlobals globals_;
  qmxPassThroughTable table_;
};

// The bytes are written out by hand, so the layout is checked without the helpers' idea of it:
// action 2, key "k", no block, P = 0, then one field "a" with the value "1".
TEST_F(qmxAnswerUnpackTest, ReadsTheExampleAnswer) {
  const Bytes plain{0x01, 0x00, 0x61, 0x01, 0x00, 0x00, 0x00, 0x31};
  const Bytes clear{0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  Bytes record;
  EXPECT_EQ(unpack(concat({clear, serverCipher(plain)}), record), qmxAnswerError::None);
  EXPECT_EQ(record, concat({clear, plain}));
}

// The clear part is carried over unchanged: P still reads 600 in the record, although plain bytes
// now follow it.
TEST_F(qmxAnswerUnpackTest, CompressedAnswerIsInflatedBehindItsClearPart) {
  const Bytes plain = pairOfSize(600);
  const Bytes clear = clear2013(3010, "1=3=0=0=0=5.000", {}, 600);
  Bytes record;
  EXPECT_EQ(unpack(concat({clear, serverCipher(zlibOf(plain))}), record), qmxAnswerError::None);
  EXPECT_EQ(record, concat({clear, plain}));
}

TEST_F(qmxAnswerUnpackTest, PassThroughBlockIsReplacedOnlyByAnAnswerThatDeciphered) {
  // A block from an earlier answer; without it, a failed answer that wiped the entry would look
  // the same as one that left it alone.
  table_.replace(2, Bytes{0x01});
  const Bytes body = serverCipher(fieldPairs(1));
  Bytes record;

  Bytes forged = concat({clear2013(100, "k", {0xBA, 0xD0}, 0), body});
  forged.back() ^= 0x01;  // the check bytes no longer match
  EXPECT_EQ(unpack(forged, record), qmxAnswerError::DecipherFailed);
  EXPECT_TRUE(record.empty());
  EXPECT_EQ(table_.blockForKind(2), Bytes{0x01});

  EXPECT_EQ(unpack(concat({clear2013(100, "k", {}, 0), body}), record), qmxAnswerError::None);
  EXPECT_EQ(table_.blockForKind(2), Bytes{0x01});  // L = 0 keeps the block

  EXPECT_EQ(unpack(concat({clear2013(100, "k", {0x0A, 0x0B}, 0), body}), record), qmxAnswerError::None);
  EXPECT_EQ(table_.blockForKind(2), (Bytes{0x0A, 0x0B}));
  EXPECT_TRUE(table_.blockForKind(4).empty());  // other kinds keep theirs
}

TEST_F(qmxAnswerUnpackTest, AnswerThatDoesNotInflateIsDroppedWhole) {
  const Bytes plain = pairOfSize(600);
  struct Case {
    const char* why;
    Bytes compressed;
    uint32_t plainLength;
  };
  // The stream yields exactly 600 bytes, so announcing one more or one less must fail: P has to
  // match the inflated size, not merely bound it.
  const Case cases[] = {
      {"not a zlib stream", bytesOf("definitely not zlib"), 600},
      {"announced length too long", zlibOf(plain), 601},
      {"announced length too short", zlibOf(plain), 599},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Starts non-empty, so that a failure which leaves the caller's old bytes in place is noticed.
    Bytes record{0xFF};
    EXPECT_EQ(unpack(concat({clear2013(100, "k", {}, c.plainLength), serverCipher(c.compressed)}), record),
              qmxAnswerError::InflateFailed);
    EXPECT_TRUE(record.empty());
  }
}

TEST_F(qmxAnswerUnpackTest, Malformed2013AnswersAreDropped) {
  const Bytes cipher = serverCipher(fieldPairs(1));
  Bytes longKey = clear2013(100, "key", {}, 0);
  // R is at offset 4, after the action and two more bytes.
  longKey[4] = 200;  // R runs past the end
  Bytes longBlock = clear2013(100, "key", {1, 2}, 0);
  // L follows the three key bytes, at 6 + 3 = 9; its low byte becomes 255 while only two block
  // bytes exist.
  longBlock[9] = 0xFF;  // L runs past the end
  struct Case {
    const char* why;
    Bytes body;
    qmxAnswerError want;
  };
  // Eleven bytes are one short of the smallest header. The two-byte heartbeat shows that action 46
  // is recognised before the header's length is judged.
  const Case cases[] = {
      {"empty body", {}, qmxAnswerError::EmptyFrame},
      {"one byte", {0x01}, qmxAnswerError::HeaderTruncated},
      {"eleven bytes", Bytes(11, 0x01), qmxAnswerError::HeaderTruncated},
      {"key past the end", concat({longKey, cipher}), qmxAnswerError::HeaderTruncated},
      {"block past the end", longBlock, qmxAnswerError::HeaderTruncated},
      {"no body after the clear part", clear2013(100, "k", {7}, 0), qmxAnswerError::DecipherFailed},
      {"heartbeat answer", concat({clear2013(46, "", {7}, 0), cipher}), qmxAnswerError::Heartbeat},
      {"short heartbeat answer", {0x2E, 0x00}, qmxAnswerError::Heartbeat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Bytes record{0xFF};
    EXPECT_EQ(unpack(c.body, record), c.want);
    EXPECT_TRUE(record.empty());
    // The table is not cleared between cases, so it must still be empty after all of them: neither
    // the heartbeat's block nor the one without a body may be stored.
    EXPECT_TRUE(table_.blockForKind(2).empty());
  }
}

TEST_F(qmxAnswerUnpackTest, PlainLengthAboveTheCapDropsTheConnection) {
  struct Case {
    const char* why;
    int protocol;
    uint32_t announced;
    qmxAnswerError want;
  };
  // The cap is inclusive: 1000 gets past it and fails only later, when the stream turns out
  // shorter, whereas 1001 is refused on the announced length alone.
  const Case cases[] = {
      {"2013 P at the cap", 2013, 1000, qmxAnswerError::InflateFailed},
      {"2013 P above the cap", 2013, 1001, qmxAnswerError::PlainTooLarge},
      {"2013 largest P", 2013, 0xFFFFFFFFu, qmxAnswerError::PlainTooLarge},
      {"2011 A at the cap", 2011, 1000, qmxAnswerError::InflateFailed},
      {"2011 A above the cap", 2011, 1001, qmxAnswerError::PlainTooLarge},
      {"2011 largest A", 2011, 0xFFFFFFFFu, qmxAnswerError::PlainTooLarge},
  };
  // Inflates to 46 bytes, which matches none of the announced lengths.
  const Bytes stream = zlibOf(fieldPairs(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    g_nqmxProtocol = static_cast<int16_t>(c.protocol);
    const Bytes body = c.protocol == 2013
                           ? concat({clear2013(100, "k", {5}, c.announced), serverCipher(stream)})
                           : serverCipher(concat({bytesOf("ZLIB!"), le32(c.announced), stream}));
    Bytes record;
    EXPECT_EQ(unpack(body, record, 1000), c.want);
    EXPECT_TRUE(record.empty());
    // Only an announced length above the cap costs the connection; a stream that fails to inflate
    // loses just its answer.
    EXPECT_TRUE(qmxAnswerErrorDropsConnection(c.want) == (c.announced > 1000));
  }
}

TEST_F(qmxAnswerUnpackTest, Answers2011) {
  g_nqmxProtocol = 2011;
  // Under 2011 the action is ciphered along with the fields, so it leads the plain bytes: 2 + 46 =
  // 48 in all.
  const Bytes answer = concat({le16(20401), fieldPairs(3)});
  struct Case {
    const char* why;
    Bytes body;
    qmxAnswerError want;
    Bytes record;
  };
  // Bytes ahead of the "ZLIB!" tag do not reach the record, but a zero byte ahead of it ends the
  // search and the whole text stays data. The tag needs four length bytes after it; "12" supplies
  // two.
  const Case cases[] = {
      {"plain answer", serverCipher(answer), qmxAnswerError::None, answer},
      {"compressed answer",
       serverCipher(concat({bytesOf("ZLIB!"), le32(uint32_t(answer.size())), zlibOf(answer)})),
       qmxAnswerError::None, answer},
      {"tag after a prefix",
       serverCipher(concat({bytesOf("ab"), bytesOf("ZLIB!"), le32(uint32_t(answer.size())), zlibOf(answer)})),
       qmxAnswerError::None, answer},
      {"tag after a zero byte is data", serverCipher(concat({{0x05, 0x00}, bytesOf("ZLIB!")})), qmxAnswerError::None,
       concat({{0x05, 0x00}, bytesOf("ZLIB!")})},
      {"bad stream", serverCipher(concat({bytesOf("ZLIB!"), le32(50), bytesOf("garbage")})),
       qmxAnswerError::InflateFailed, {}},
      {"tag without a length", serverCipher(bytesOf("ZLIB!12")), qmxAnswerError::InflateFailed, {}},
      {"heartbeat", serverCipher(concat({le16(46), fieldPairs(1)})), qmxAnswerError::Heartbeat, {}},
      {"one byte answer", serverCipher({0x07}), qmxAnswerError::HeaderTruncated, {}},
      {"does not decipher", bytesOf("0123456789abcdef"), qmxAnswerError::DecipherFailed, {}},
      {"empty body", {}, qmxAnswerError::EmptyFrame, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Bytes record{0xFF};
    EXPECT_EQ(unpack(c.body, record), c.want);
    EXPECT_EQ(record, c.record);
  }
}

TEST_F(qmxAnswerUnpackTest, ProtocolGlobalChoosesTheLayout) {
  const Bytes body = serverCipher(concat({le16(300), fieldPairs(1)}));
  // Which error comes out depends on what the cipher bytes happen to say as a header, so only
  // success is ruled out.
  Bytes record;
  // Under 2013 the same bytes are a 2013 body whose header makes no sense.
  EXPECT_NE(unpack(body, record), qmxAnswerError::None);
  g_nqmxProtocol = 2011;
  EXPECT_EQ(unpack(body, record), qmxAnswerError::None);
  EXPECT_EQ(record, concat({le16(300), fieldPairs(1)}));
}

// A body in a buffer of its own unpacks to the same record as a body seen in place; one that
// is not compressed becomes the record in its own storage; after a failure the body is as it
// came (the socket still reads its clear head).
TEST_F(qmxAnswerUnpackTest, OwnedBodyUnpacksToTheSameRecord) {
  const Bytes plain = fieldPairs(40);
  const Bytes clear = clear2013(1004, "k", {0xAA}, 0);
  Bytes damaged = concat({clear, serverCipher(plain)});
  // The clear part is 14 bytes, so this flips a bit in the tenth byte of the cipher and leaves the
  // header readable.
  damaged[clear.size() + 9] ^= 0x01;
  struct Case {
    const char* why;
    int16_t protocol;
    Bytes body;
    qmxAnswerError want;
    bool inPlace;
  };
  // The seven bytes of the cut header end right after the key, before L. inPlace is false for the
  // compressed and 2011 successes, and for those nothing is asserted about the storage or what
  // remains of the body.
  const Case cases[] = {
      {"not compressed", 2013, concat({clear, serverCipher(plain)}), qmxAnswerError::None, true},
      {"compressed", 2013, concat({clear2013(1004, "k", {0xAA}, uint32_t(plain.size())), serverCipher(zlibOf(plain))}),
       qmxAnswerError::None, false},
      {"a damaged cipher", 2013, damaged, qmxAnswerError::DecipherFailed, false},
      {"a heartbeat", 2013, concat({clear2013(46, "", {}, 0), serverCipher(plain)}), qmxAnswerError::Heartbeat, false},
      {"cut in its header", 2013, Bytes(clear.begin(), clear.begin() + 7), qmxAnswerError::HeaderTruncated, false},
      {"protocol 2011", 2011, serverCipher(concat({le16(7), plain})), qmxAnswerError::None, false},
  };
  // Text the unpacker writes to stderr is collected and thrown away. Checks inside the loop are
  // EXPECT, since an ASSERT would return with the capture still running.
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    g_nqmxProtocol = c.protocol;
    Bytes seen;
    // Each way of unpacking gets its own table; with a shared one, a block stored by the first run
    // would hide that the second stored none.
    qmxPassThroughTable seenTable;
    qmxAnswerUnpack seenUnpack(2, &seenTable);
    const qmxAnswerError seenError = seenUnpack.unpack(c.body, seen);

    Bytes owned = c.body;
    // Taken before the call, because a body unpacked in place gives its buffer up to the record.
    const uint8_t* storage = owned.data();
    Bytes record;
    qmxPassThroughTable ownedTable;
    qmxAnswerUnpack ownedUnpack(2, &ownedTable);
    EXPECT_EQ(ownedUnpack.unpackOwned(owned, record), c.want);
    EXPECT_EQ(seenError, c.want);
    EXPECT_EQ(record, seen);
    EXPECT_EQ(ownedTable.blockForKind(2), seenTable.blockForKind(2));
    if (c.inPlace) {
      EXPECT_EQ(record.data(), storage);
      EXPECT_TRUE(owned.empty());
    } else if (c.want != qmxAnswerError::None) {
      // The damaged cipher matters most here: success overwrites this same buffer, yet a failed
      // check must leave the cipher bytes as they were.
      EXPECT_EQ(owned, c.body);
    }
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace

