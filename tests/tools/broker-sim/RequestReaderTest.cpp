/*
 * Feeds bytes to a RequestReader and checks the requests that come out, from whole frames to
 * split, damaged and oversized ones. The frames are sealed with the same keys the reader is given,
 * so a failed check points at the frame or the reader and not at a key mismatch. A reader carries
 * unfinished bytes, its discard count and its error from one feed to the next, which is why each
 * split and each bad body gets a new reader.
 */
#include "tools/broker-sim/RequestReader.h"

#include <gtest/gtest.h>

#include "tests/support/TempAppBundle.h"
#include "tests/tools/broker-sim/BrokerTestWire.h"
#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {
namespace {

using brokertest::bytes;

class RequestReaderTest : public ::testing::Test {
 protected:
  RequestReaderTest() : keys_(BrokerKeys::fromSettings().value()) {}

  RequestReader reader2013() const { return RequestReader(2013, CipherMode::Framed, keys_); }

  // The same three fields either way; compress changes only the sealed body and the announced
  // plain length. The third field makes sure that names and values outside ASCII survive.
  std::vector<uint8_t> sample(bool compress = false) const {
    return brokertest::request2013(100, "7=1=0=0=0=1.000", "PT1",
                                   {{"UserName", "alice"}, {"Password", "secret"}, {"登录", "中文"}}, keys_.requests,
                                   compress);
  }

  // Declared first: the keys below are read from its default settings, whatever an earlier
  // test of the program left in the strings-table cache.
  testsupport::TempAppBundle app_;
  BrokerKeys keys_;
};

TEST_F(RequestReaderTest, ReadsTheShortHeartbeat) {
  RequestReader reader = reader2013();
  auto requests = reader.feed(brokertest::kShortHeartbeat);
  // An ASSERT, since the lines below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].action, 46);
  EXPECT_TRUE(requests[0].shortHeartbeat);
  // Nothing follows the action in this form, so there is no body to open.
  EXPECT_EQ(requests[0].body, BodyStatus::Absent);
  EXPECT_EQ(requests[0].raw, brokertest::kShortHeartbeat);
}

TEST_F(RequestReaderTest, ReadsAFullRequest) {
  RequestReader reader = reader2013();
  const std::vector<uint8_t> frame = sample();
  auto requests = reader.feed(frame);
  ASSERT_EQ(requests.size(), 1u);
  const ReceivedRequest& r = requests[0];
  EXPECT_EQ(r.protocol, 2013);
  EXPECT_EQ(r.action, 100);
  EXPECT_FALSE(r.shortHeartbeat);
  EXPECT_EQ(r.requestKey, "7=1=0=0=0=1.000");
  EXPECT_EQ(r.passThrough, bytes("PT1"));
  EXPECT_EQ(r.plainLength, 0u);
  EXPECT_EQ(r.body, BodyStatus::Opened);
  const Fields want{{"UserName", "alice"}, {"Password", "secret"}, {"登录", "中文"}};
  EXPECT_EQ(r.fields, want);
  // Sent as "UserName": the lookup by name ignores case.
  EXPECT_EQ(r.field("username"), "alice");
  EXPECT_EQ(r.raw, frame);
}

TEST_F(RequestReaderTest, InflatesACompressedBody) {
  RequestReader reader = reader2013();
  auto requests = reader.feed(sample(true));
  ASSERT_EQ(requests.size(), 1u);
  // Shows that the frame really was compressed; zero would mean the plain path had been tested
  // again.
  EXPECT_GT(requests[0].plainLength, 0u);
  EXPECT_EQ(requests[0].body, BodyStatus::Opened);
  EXPECT_EQ(requests[0].field("登录"), "中文");
}

TEST_F(RequestReaderTest, SameResultAtEverySplit) {
  std::vector<uint8_t> stream = sample();
  stream.insert(stream.end(), brokertest::kShortHeartbeat.begin(), brokertest::kShortHeartbeat.end());
  // Runs up to and including the full size, so an empty first feed and an empty second feed are
  // both covered, along with cuts inside the marker, the length, the sealed bytes and between the
  // two frames.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    RequestReader reader = reader2013();
    auto requests = reader.feed(std::span(stream).first(cut));
    auto rest = reader.feed(std::span(stream).subspan(cut));
    // Where the cut falls decides which call returns a request, so only the joined list is the
    // same each time.
    requests.insert(requests.end(), rest.begin(), rest.end());
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].action, 100);
    EXPECT_EQ(requests[0].body, BodyStatus::Opened);
    EXPECT_TRUE(requests[1].shortHeartbeat);
    // Half a marker or header at the end of a feed must wait for the rest and not be dropped as
    // garbage.
    EXPECT_EQ(reader.discardedBytes(), 0u);
  }
}

TEST_F(RequestReaderTest, DropsGarbageBeforeAMarkerAndKeepsAPossibleHeader) {
  RequestReader reader = reader2013();
  // Nine bytes without a marker: all but the last five (which could begin a header) go.
  EXPECT_TRUE(reader.feed(bytes("garbage!!")).empty());
  // A header has six bytes, so five could still be the start of one: 9 - 5 = 4 dropped.
  EXPECT_EQ(reader.discardedBytes(), 4u);
  auto requests = reader.feed(brokertest::kShortHeartbeat);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].shortHeartbeat);
  // The heartbeat's marker proves the five kept bytes to be garbage too: 4 + 5 = 9.
  EXPECT_EQ(reader.discardedBytes(), 9u);
}

TEST_F(RequestReaderTest, ReportsEachBadBody) {
  const std::vector<uint8_t> good = sample();
  // Counts from one at the last byte. The trailer is three bytes long, so 1 hits the trailer and 5
  // a cipher byte.
  auto flip = [&](size_t fromEnd) {
    std::vector<uint8_t> bad = good;
    bad[bad.size() - fromEnd] ^= 0x10;
    return bad;
  };
  auto withHeader = [](std::vector<uint8_t> body) {
    std::vector<uint8_t> frame{0xDD, 0x07};
    brokertest::put32(frame, static_cast<uint32_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
  };
  // A frame with no key and no block whose sealed block holds `plain`.
  auto sealedFrame = [&](uint32_t plainLength, std::string_view plain) {
    // Action 100, two zero bytes, key length 0 and block length 0; the plain length appended next
    // completes the 12 bytes of the clear part.
    std::vector<uint8_t> body{100, 0, 0, 0, 0, 0, 0, 0};
    brokertest::put32(body, plainLength);
    const std::vector<uint8_t> sealed = sealFramed(bytes(plain), keys_.requests, {1, 2, 3, 4});
    body.insert(body.end(), sealed.begin(), sealed.end());
    return withHeader(body);
  };

  struct Case {
    const char* why;
    std::vector<uint8_t> frame;
    BodyStatus want;
  };
  // A plain length of 50 makes the reader try to inflate. The cut pair announces a name of five
  // bytes and has two; its length is passed as 4 because the literal would otherwise end at its
  // zero byte. The key length 0xFF claims 255 bytes in a body of 12.
  const Case cases[] = {
      {"cipher byte changed", flip(5), BodyStatus::CheckFailed},
      {"trailer changed", flip(1), BodyStatus::CheckFailed},
      {"announced compressed, not a zlib stream", sealedFrame(50, "not zlib"), BodyStatus::InflateFailed},
      {"pair cut short", sealedFrame(0, std::string_view("\x05\x00Na", 4)), BodyStatus::Malformed},
      {"key length past the end", withHeader({100, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}), BodyStatus::Malformed},
      {"body shorter than the clear header", withHeader({100, 0, 0}), BodyStatus::Malformed},
      // Both forms of a request without fields are read (and answered).
      {"header only", withHeader({100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), BodyStatus::Absent},
      {"the 10-byte frame of an empty body", sealedFrame(0, ""), BodyStatus::Opened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RequestReader reader = reader2013();
    auto requests = reader.feed(c.frame);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, c.want);
    // A bad body still yields one request, and its action can be read from the clear part.
    EXPECT_EQ(requests[0].action, 100);
  }
}

TEST_F(RequestReaderTest, RefusesAnOversizedFrameForGood) {
  RequestReader reader = reader2013();
  std::vector<uint8_t> header{0xDD, 0x07};
  brokertest::put32(header, static_cast<uint32_t>(kMaxFrameBody + 1));
  // The header alone is enough: the frame is refused on its announced length, before any body
  // arrives.
  EXPECT_TRUE(reader.feed(header).empty());
  EXPECT_EQ(reader.error(), RequestReader::Error::TooLong);
  // The error stays, so even a good frame is ignored afterwards.
  EXPECT_TRUE(reader.feed(brokertest::kShortHeartbeat).empty());
}

TEST_F(RequestReaderTest, Reads2011PlainRequests) {
  RequestReader reader(2011, CipherMode::Plain, keys_);
  auto requests = reader.feed(brokertest::request2011(300, {"", "abc"}, keys_.plainRequests));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].protocol, 2011);
  EXPECT_EQ(requests[0].action, 300);
  EXPECT_EQ(requests[0].body, BodyStatus::Opened);
  // 2011 values carry no names, so position alone tells them apart, and the empty first value must
  // keep its place.
  const Fields want{{"", ""}, {"", "abc"}};
  EXPECT_EQ(requests[0].fields, want);
  EXPECT_TRUE(requests[0].passThroughAsExpected());
}

}  // namespace
}  // namespace brokersim
