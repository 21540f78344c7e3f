/*
 * Seals request content with qmxEncryptData and opens it again with qmxDescryptData, checking the
 * byte layout, the age window and the treatment of text that is no envelope. The fixture's manual
 * clock fixes the wall time that goes into an envelope, so exact bytes and exact ages can be
 * compared. Opening can decline in two ways: an envelope outside its time window gives nullopt,
 * while text that is no envelope comes back unchanged.
 */
#include "Kestrum/qmxServer/qmxWebDataEnvelope.h"

#include <gtest/gtest.h>

#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "platform/core/Clock.h"
#include "platform/security/Base64.h"
#include "platform/security/ByteView.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"

using namespace qmxHttpPrivate;

namespace {

class qmxWebDataEnvelopeTest : public testing::Test {
 protected:
  testsupport::TempAppBundle app;
  testsupport::ManualClock clock;
};

TEST_F(qmxWebDataEnvelopeTest, LayoutIsTimeMarkerContentUnderKeyAInBase64) {
  const std::string envelope = qmxEncryptData("a=1");
  const auto decoded = platform::Base64::decode(envelope);
  ASSERT_TRUE(decoded);
  const platform::Data plain = qmxStreamCipherKeyA(*decoded);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), "1700000000QMXWebSendContenta=1");
  EXPECT_EQ(envelope.find('\n'), std::string::npos);
  // No random part: the same content within one second seals the same.
  clock.advance(0.9);
  EXPECT_EQ(qmxEncryptData("a=1"), envelope);
}

TEST_F(qmxWebDataEnvelopeTest, AcceptsEnvelopesUpTo300SecondsOld) {
  struct Case {
    double age;
    std::optional<std::string> opened;
  };
  // The limit works in whole seconds: an envelope 300.9 seconds old still opens, one of 301
  // seconds does not.
  const Case cases[] = {
      {0, "acct=1&pwd=x"}, {10, "acct=1&pwd=x"}, {300, "acct=1&pwd=x"}, {300.9, "acct=1&pwd=x"},
      {301, std::nullopt}, {86400, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    // Back to the start before sealing, because the previous row left the clock at its own age.
    // Otherwise the 301 row would seal at +300.9 and be opened only a moment later.
    platform::Clock::shared().setWallTime(testsupport::ManualClock::kDefaultWallTime);
    const std::string envelope = qmxEncryptData("acct=1&pwd=x");
    platform::Clock::shared().setWallTime(testsupport::ManualClock::kDefaultWallTime + c.age);
    EXPECT_EQ(qmxDescryptData(envelope), c.opened);
  }
}

TEST_F(qmxWebDataEnvelopeTest, AnEnvelopeDatedInTheFutureOpensToNothing) {
  const std::string envelope = qmxEncryptData("a=1");
  // One second is enough: there is no allowance for a clock that runs behind the sealing one.
  platform::Clock::shared().setWallTime(testsupport::ManualClock::kDefaultWallTime - 1);
  EXPECT_EQ(qmxDescryptData(envelope), std::nullopt);
}

TEST_F(qmxWebDataEnvelopeTest, TextsThatAreNoEnvelopePassThrough) {
  // Base64 of the key-A cipher of a text without the marker.
  const std::string noMarker = "1700000000-a=1";
  const std::string sealedWithoutMarker = platform::Base64::encode(qmxStreamCipherKeyA(platform::byteView(noMarker)));
  // The bare marker text is in the list because a marker counts only after decoding and
  // deciphering, not in the text as received.
  for (const std::string& text : {std::string("a=1&b=2"), std::string(""), std::string("abcd"),
                                  std::string("QMXWebSendContent"), sealedWithoutMarker}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(qmxDescryptData(text), text);
  }
}

TEST_F(qmxWebDataEnvelopeTest, ContentIsCutAtAMarkerAndTheEmptyContentOpensEmpty) {
  // The content ends at the first marker inside it, so content that itself holds the marker text
  // loses everything from there on.
  EXPECT_EQ(qmxDescryptData(qmxEncryptData("a=1QMXWebSendContentb=2")), "a=1");
  // Empty content gives an empty string, which callers can tell from the nullopt of an expired
  // envelope.
  EXPECT_EQ(qmxDescryptData(qmxEncryptData("")), "");
  EXPECT_EQ(qmxDescryptData(qmxEncryptData("名字=张三")), "名字=张三");
}

}  // namespace
