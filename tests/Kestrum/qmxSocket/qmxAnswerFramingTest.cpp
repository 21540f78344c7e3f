/*
 * Feeds byte streams to the answer reader in chosen pieces and checks which frame bodies come out.
 * A frame is a marker, a 32-bit little-endian body length and the body. The helpers build such
 * frames, cut them up, and after each append() call next() until it asks for more data or reports
 * an error that ends the connection. The last test uses takeNext(), which hands the body over as a
 * vector, to check how large frames are stored.
 */
#include "Kestrum/qmxSocket/qmxAnswerFraming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kestrum/qmxSocket/qmxPacketFormat.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The length counts the body alone, without the marker or the four length bytes.
Bytes frame(std::span<const uint8_t> marker, const Bytes& body) {
  Bytes out(marker.begin(), marker.end());
  uint8_t n[4];
  qmxPutLE32(n, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), n, n + 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes bodyOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Feeds the pieces one after the other and collects every frame body handed out.
struct Collected {
  std::vector<Bytes> bodies;
  std::vector<qmxAnswerError> stops;  // why each feeding stopped
};

// Stops for good at an error that drops the connection. Any other result adds a body, so an empty
// frame would appear as an empty entry. Bodies are copied because the span does not own its bytes
// and the reader is used again at once.
void drain(qmxAnswerFraming& framing, Collected& out) {
  std::span<const uint8_t> body;
  for (qmxAnswerError e; (e = framing.next(body)) != qmxAnswerError::NeedMore;) {
    if (qmxAnswerErrorDropsConnection(e)) {
      out.stops.push_back(e);
      return;
    }
    out.bodies.emplace_back(body.begin(), body.end());
  }
  out.stops.push_back(qmxAnswerError::NeedMore);
}

// Drains after every piece, as a socket loop would, so the reader has to carry its state from one
// read to the next. Each call collects afresh.
Collected feed(qmxAnswerFraming& framing, const std::vector<Bytes>& pieces) {
  Collected out;
  for (const Bytes& piece : pieces) {
    framing.append(piece);
    drain(framing, out);
  }
  return out;
}

// Cuts must ascend and lie within the data. Cutting 9 bytes at 4 gives bytes 0 to 3 and 4 to 8; a
// cut at 0 or at the end gives an empty piece, which the reader must accept too.
std::vector<Bytes> splitAt(const Bytes& bytes, std::vector<size_t> cuts) {
  std::vector<Bytes> pieces;
  size_t from = 0;
  cuts.push_back(bytes.size());
  for (size_t cut : cuts) {
    pieces.emplace_back(bytes.begin() + from, bytes.begin() + cut);
    from = cut;
  }
  return pieces;
}

TEST(qmxAnswerFramingTest, ReadsTheExampleFrame) {
  qmxAnswerFraming framing(kqmxJYData2013);
  // Two marker bytes, then 03 00 00 00, which is length 3 with the low byte first, then the three
  // body bytes.
  const Collected got = feed(framing, {{0xDD, 0x07, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63}});
  EXPECT_EQ(got.bodies, std::vector<Bytes>{bodyOf("abc")});
  EXPECT_FALSE(framing.isInsideFrame());
  EXPECT_EQ(framing.bufferedBytes(), 0u);
}

TEST(qmxAnswerFramingTest, FrameSplitAtEveryByteIsDeliveredOnceIntact) {
  struct Link {
    const char* why;
    std::span<const uint8_t> marker;
  };
  const Link links[] = {
      {"exchange link, 2013", qmxAnswerMarker(2, 2013)},
      {"exchange link, 2011", qmxAnswerMarker(2, 2011)},
      {"quotes link, 2011 (4-byte marker)", qmxAnswerMarker(0, 2011)},
  };
  const Bytes body = bodyOf("a small answer body");
  for (const Link& link : links) {
    SCOPED_TRACE(link.why);
    const Bytes stream = [&] {
      Bytes s = bodyOf("junk");
      const Bytes f = frame(link.marker, body);
      s.insert(s.end(), f.begin(), f.end());
      return s;
    }();
    // With a two-byte marker the stream has 4 + 2 + 4 + 19 = 29 bytes, so cuts 0 to 29 fall in the
    // junk, the marker, the length and the body, and on each border between them.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
      SCOPED_TRACE(cut);
      qmxAnswerFraming framing(link.marker);
      const Collected got = feed(framing, splitAt(stream, {cut}));
      EXPECT_EQ(got.bodies, std::vector<Bytes>{body});
      EXPECT_EQ(framing.bufferedBytes(), 0u);
    }
    qmxAnswerFraming dribble(link.marker);
    std::vector<Bytes> bytes;
    for (uint8_t b : stream) bytes.push_back({b});
    EXPECT_EQ(feed(dribble, bytes).bodies, std::vector<Bytes>{body});
  }
}

TEST(qmxAnswerFramingTest, ReadEndingAfterTheLengthLeavesTheReaderInsideTheFrame) {
  qmxAnswerFraming framing(kqmxJYData2013);
  const Bytes f = frame(kqmxJYData2013, bodyOf("hello"));
  // Six bytes are the whole header, so the length is known (receMax 5) while no body byte has
  // arrived (recelen 0).
  Collected got = feed(framing, {Bytes(f.begin(), f.begin() + 6)});
  EXPECT_TRUE(got.bodies.empty());
  EXPECT_TRUE(framing.isInsideFrame());
  EXPECT_EQ(framing.receMax(), 5u);
  EXPECT_EQ(framing.recelen(), 0u);

  got = feed(framing, {Bytes(f.begin() + 6, f.begin() + 8)});
  EXPECT_EQ(framing.recelen(), 2u);
  got = feed(framing, {Bytes(f.begin() + 8, f.end())});
  EXPECT_EQ(got.bodies, std::vector<Bytes>{bodyOf("hello")});
  EXPECT_FALSE(framing.isInsideFrame());
  // The announced length is cleared once the frame is complete, so it cannot be taken for that of
  // the next one.
  EXPECT_EQ(framing.receMax(), 0u);
}

TEST(qmxAnswerFramingTest, FramesOfOneReadComeInOrder) {
  qmxAnswerFraming framing(kqmxJYData2013);
  Bytes stream = frame(kqmxJYData2013, bodyOf("first"));
  const Bytes second = frame(kqmxJYData2013, bodyOf("second"));
  const Bytes third = frame(kqmxJYData2013, bodyOf("third"));
  stream.insert(stream.end(), second.begin(), second.end());
  // Eight bytes are the third header plus "th". The first two frames must come out although the
  // buffer ends inside another.
  stream.insert(stream.end(), third.begin(), third.begin() + 8);  // third is cut short
  Collected got = feed(framing, {stream});
  EXPECT_EQ(got.bodies, (std::vector<Bytes>{bodyOf("first"), bodyOf("second")}));
  got = feed(framing, {Bytes(third.begin() + 8, third.end())});
  EXPECT_EQ(got.bodies, std::vector<Bytes>{bodyOf("third")});
}

TEST(qmxAnswerFramingTest, GarbageBeforeAMarkerIsDropped) {
  struct Case {
    const char* why;
    Bytes garbage;
    size_t keptWithoutFrame;  // bytes kept when the garbage arrives alone
  };
  // A header has 6 bytes, so up to 5 trailing bytes may be the start of one and must be kept: 100
  // bytes of garbage shrink to 5, while 2 or 3 stay whole.
  const Case cases[] = {
      {"shorter than a header", {0x01, 0x02}, 2},
      {"long garbage keeps the last header minus one bytes", Bytes(100, 0x55), 5},
      {"marker byte at the end", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xDD}, 5},
      {"false first byte of the marker", {0xDD, 0xDD, 0xDD}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    qmxAnswerFraming framing(kqmxJYData2013);
    Collected got = feed(framing, {c.garbage});
    EXPECT_TRUE(got.bodies.empty());
    EXPECT_EQ(framing.bufferedBytes(), c.keptWithoutFrame);
    EXPECT_FALSE(framing.isInsideFrame());
    // In the last two rows the kept 0xDD is followed by the real marker's 0xDD. The search has to
    // try again from the second one instead of skipping it along with the false start.
    got = feed(framing, {frame(kqmxJYData2013, bodyOf("x"))});
    EXPECT_EQ(got.bodies, std::vector<Bytes>{bodyOf("x")});
  }
}

TEST(qmxAnswerFramingTest, EmptyFrameIsReportedAtOnce) {
  qmxAnswerFraming framing(kqmxJYData2013);
  framing.append(frame(kqmxJYData2013, {}));
  std::span<const uint8_t> body;
  EXPECT_EQ(framing.next(body), qmxAnswerError::EmptyFrame);
  EXPECT_TRUE(body.empty());
  // The empty frame is used up by the first call; it is not reported twice and does not block what
  // follows.
  EXPECT_EQ(framing.next(body), qmxAnswerError::NeedMore);
}

TEST(qmxAnswerFramingTest, LengthAboveTheCapDropsTheConnectionWithoutBuffering) {
  struct Case {
    const char* why;
    uint32_t announced;
    qmxAnswerError want;
  };
  // At the cap the reader merely waits, having 4 of 1000 body bytes. The largest length would wrap
  // a 32-bit sum once the header size is added, so it tests that the cap still catches it.
  const Case cases[] = {
      {"at the cap", 1000, qmxAnswerError::NeedMore},
      {"one above", 1001, qmxAnswerError::FrameTooLarge},
      {"largest length", 0xFFFFFFFFu, qmxAnswerError::FrameTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    qmxAnswerFraming framing(kqmxJYData2013, 1000);
    Bytes header{0xDD, 0x07, 0, 0, 0, 0, 'b', 'o', 'd', 'y'};
    qmxPutLE32(&header[2], c.announced);
    framing.append(header);
    std::span<const uint8_t> body;
    EXPECT_EQ(framing.next(body), c.want);
    if (c.want == qmxAnswerError::FrameTooLarge) {
      EXPECT_EQ(framing.bufferedBytes(), 0u);
      framing.append(Bytes(4096, 0));  // nothing more is kept until the connection is new
      EXPECT_EQ(framing.bufferedBytes(), 0u);
      // The error sticks: once the length is refused, the position of the next frame is unknown,
      // so only reset() makes the reader usable again.
      EXPECT_EQ(framing.next(body), qmxAnswerError::FrameTooLarge);
      framing.reset();
      EXPECT_EQ(feed(framing, {frame(kqmxJYData2013, bodyOf("ok"))}).bodies, std::vector<Bytes>{bodyOf("ok")});
    }
  }
}

TEST(qmxAnswerFramingTest, ResetForgetsAPartialFrame) {
  qmxAnswerFraming framing(kqmxJYData2013);
  const Bytes f = frame(kqmxJYData2013, bodyOf("lost"));
  // Stops one byte into the body. Without the reset, the next frame's first bytes would be taken
  // as the rest of this one.
  feed(framing, {Bytes(f.begin(), f.begin() + 7)});
  EXPECT_TRUE(framing.isInsideFrame());
  framing.reset();
  EXPECT_FALSE(framing.isInsideFrame());
  EXPECT_EQ(framing.bufferedBytes(), 0u);
  EXPECT_EQ(feed(framing, {frame(kqmxJYData2013, bodyOf("new"))}).bodies, std::vector<Bytes>{bodyOf("new")});
}

}  // namespace

namespace {

// A large frame is handed over in storage of exactly its length (the answer keeps that
// storage), however much of what follows it came in the read that completed it; what
// followed comes out next, whole and in order.
TEST(qmxAnswerFramingTest, LargeFrameIsHandedOverWithoutRoomForWhatFollowsIt) {
  struct Case {
    const char* why;
    size_t extra;        // bytes after the large frame in the read that completes it
    bool secondRead;     // more bytes arrive before the frame is taken
  };
  const Bytes large = [] {
    Bytes b(qmxReceiveBuffer::kHandOverBytes + 4321);
    // 13 is odd, so the pattern repeats only every 256 bytes, and a body shifted by a few bytes
    // does not compare equal.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
    return b;
  }();
  const Bytes largeFrame = frame(kqmxJYData2013, large);
  Bytes behind = frame(kqmxJYData2013, bodyOf("next"));
  // Larger than several reads, so the loop at the end has to fetch it piece by piece.
  const Bytes third = frame(kqmxJYData2013, Bytes(3 * qmxReceiveBuffer::kReadRoom, 0x33));
  behind.insert(behind.end(), third.begin(), third.end());
  const Case cases[] = {
      {"nothing behind it", 0, false},
      {"one byte of the next marker", 1, false},
      {"the next header only", 6, false},
      {"the next frame whole", 10, false},
      {"the next frame and part of a third", 100, false},
      {"more than a read's worth behind it", qmxReceiveBuffer::kReadRoom + 7, false},
      {"a read more before the frame is taken", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    qmxAnswerFraming framing(kqmxJYData2013);
    Bytes stream = largeFrame;
    stream.insert(stream.end(), behind.begin(), behind.end());
    const size_t completing = largeFrame.size() + c.extra;
    // The frame's header and its start, then the rest up to the completing read.
    framing.append(std::span<const uint8_t>(stream).first(1000));
    Bytes body;
    // Lets the reader consume the header and learn the length before the rest of the body arrives.
    ASSERT_EQ(framing.takeNext(body), qmxAnswerError::NeedMore);
    framing.append(std::span<const uint8_t>(stream).subspan(1000, completing - 1000));
    size_t fed = completing;
    if (c.secondRead) {
      framing.append(std::span<const uint8_t>(stream).subspan(fed, 50));
      fed += 50;
    }
    // The 6 header bytes, the difference of the two sizes, were already consumed by the first
    // takeNext(), so only body bytes and whatever lies behind them are counted.
    EXPECT_EQ(framing.bufferedBytes(), fed - (largeFrame.size() - large.size()));
    EXPECT_FALSE(framing.isIdle());

    ASSERT_EQ(framing.takeNext(body), qmxAnswerError::None);
    EXPECT_EQ(body, large);
    // The vector's capacity equals its size, so the bytes that arrived behind the frame were moved
    // elsewhere and take up no room in the answer.
    EXPECT_EQ(body.capacity(), large.size()) << "no room beside the frame";

    std::vector<Bytes> after;
    for (;;) {
      const qmxAnswerError e = framing.takeNext(body);
      // More data is fed only when the reader asks for it, at most one read's worth at a time. The
      // loop ends when it asks and the stream is used up.
      if (e == qmxAnswerError::NeedMore) {
        if (fed == stream.size()) break;
        const size_t n = std::min<size_t>(qmxReceiveBuffer::kReadRoom, stream.size() - fed);
        framing.append(std::span<const uint8_t>(stream).subspan(fed, n));
        fed += n;
        continue;
      }
      ASSERT_EQ(e, qmxAnswerError::None);
      after.push_back(body);
    }
    EXPECT_EQ(after, (std::vector<Bytes>{bodyOf("next"), Bytes(third.begin() + 6, third.end())}));
    EXPECT_TRUE(framing.isIdle());
  }
}

}  // namespace
