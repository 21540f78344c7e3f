// Answers of requests that read only up to a size (qmxAnswerLimits): a compressed body
// announced larger is not inflated, and the clear head of an answer that failed to unpack
// still names its request.
#include "Kestrum/qmxSocket/qmxAnswerLimits.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxCipherKeys.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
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

// One field "DATA" of `valueBytes` zero bytes.
Bytes zeroField(size_t valueBytes) {
  return concat({le16(4), bytesOf("DATA"), le32(uint32_t(valueBytes)), Bytes(valueBytes, 0)});
}

Bytes clear2013(uint16_t action, std::string_view key, const Bytes& block, uint32_t plainLength) {
  return concat({le16(action), {0, 0}, le16(uint16_t(key.size())), bytesOf(key), le16(uint16_t(block.size())), block,
                 le32(plainLength)});
}

constexpr std::string_view kPageKey = "4096=7=0=0=0=45296.125";

class qmxAnswerLimitsTest : public testing::Test {
 protected:
  qmxAnswerError unpack(const Bytes& body, Bytes& record) {
    qmxAnswerUnpack unpacker(2, &table_, kqmxDefaultMaxAnswerBytes, &limits_);
    return unpacker.unpack(body, record);
  }

  testsupport::TempAppBundle app_;
  testsupport::WireGlobals globals_;
  qmxPassThroughTable table_;
  qmxAnswerLimits limits_;
};

TEST_F(qmxAnswerLimitsTest, ABodyAboveItsRequestsLimitIsNotInflated) {
  limits_.set(kPageKey, 64 * 1024);
  limits_.set("other", 1);
  // 8 MiB of zero bytes in a few kilobytes.
  const Bytes bombPlain = zeroField(8u << 20);
  const Bytes bomb = serverCipher(zlibOf(bombPlain));
  ASSERT_LT(bomb.size(), 16u * 1024);
  const Bytes small = zeroField(1000);
  struct Case {
    const char* why;
    std::string_view key;
    Bytes plain;
    Bytes sealed;
    qmxAnswerError want;
  };
  const Case cases[] = {
      {"the bomb for the limited request", kPageKey, bombPlain, bomb, qmxAnswerError::AnswerTooLarge},
      {"a small answer for it", kPageKey, small, serverCipher(zlibOf(small)), qmxAnswerError::None},
      {"the bomb for a request without a limit", "4096=8=0=0=0=45296.125", bombPlain, bomb, qmxAnswerError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    table_.clear();
    const Bytes clear = clear2013(1004, c.key, {0x0A}, uint32_t(c.plain.size()));
    Bytes record{0xFF};
    EXPECT_EQ(unpack(concat({clear, c.sealed}), record), c.want);
    if (c.want == qmxAnswerError::None) {
      EXPECT_EQ(record, concat({clear, c.plain}));
    } else {
      EXPECT_TRUE(record.empty());
      EXPECT_LE(record.capacity(), 64u * 1024) << "nothing of its size was held";
    }
    // It deciphered: the pass-through block is taken either way.
    EXPECT_EQ(table_.blockForKind(2), Bytes{0x0A});
  }
  // Forgotten once the request ended: a later answer with that key is read whole.
  limits_.remove(kPageKey);
  Bytes record;
  EXPECT_EQ(unpack(concat({clear2013(1004, kPageKey, {}, uint32_t(bombPlain.size())), bomb}), record),
            qmxAnswerError::None);
}

TEST_F(qmxAnswerLimitsTest, ABodyThatInflatesPastItsAnnouncedLengthStopsThere) {
  // Announces 1000 bytes and would inflate to 8 MiB.
  const Bytes bomb = serverCipher(zlibOf(zeroField(8u << 20)));
  Bytes record;
  EXPECT_EQ(unpack(concat({clear2013(1004, kPageKey, {}, 1000), bomb}), record), qmxAnswerError::InflateFailed);
  EXPECT_TRUE(record.empty());
  EXPECT_LE(record.capacity(), 128u * 1024) << "inflating stopped just past the announced length";
}

TEST_F(qmxAnswerLimitsTest, TheClearHeadNamesTheRequestOfAnAnswerThatFailed) {
  const Bytes sealed = serverCipher(zlibOf(zeroField(10)));
  struct Case {
    const char* why;
    Bytes body;
    Bytes wantHead;
  };
  const Bytes head = concat({le16(1004), {0, 0}, le16(uint16_t(kPageKey.size())), bytesOf(kPageKey)});
  const Case cases[] = {
      {"a whole answer", concat({clear2013(1004, kPageKey, {1, 2}, 0), sealed}), head},
      {"a header cut inside its block", concat({head, le16(9), Bytes{1}}), head},
      {"just the key", head, head},
      {"a key cut short", Bytes(head.begin(), head.end() - 1), {}},
      {"no key", clear2013(1004, "", {}, 0), {}},
      {"too short for a key length", {0xEC, 0x03, 0, 0, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::span<const uint8_t> got = qmxAnswerUnpack::clearHead(c.body);
    EXPECT_EQ(Bytes(got.begin(), got.end()), c.wantHead);
  }
  // What the page's request reads from it: the action and its key, and no JSON view once
  // marked too large.
  qmxNewMSParse answer;
  answer.setActionAns2013(head);
  EXPECT_EQ(answer.GetByName("Reqno"), std::string(kPageKey));
  EXPECT_EQ(answer.GetAction(), 1004);
  EXPECT_TRUE(answer.GetJsonBytes());
  answer.markTooLarge();
  EXPECT_FALSE(answer.GetJsonBytes());
  EXPECT_FALSE(answer.GetJsonData());
  answer.setActionAns2013(head);
  EXPECT_FALSE(answer.isTooLarge()) << "refilling clears the mark";

  // Under 2011 the key is ciphered with the rest.
  g_nqmxProtocol = kqmxVersion2011;
  EXPECT_TRUE(qmxAnswerUnpack::clearHead(head).empty());
}

}  // namespace
