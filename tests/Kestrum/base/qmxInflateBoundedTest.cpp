// The bounded inflater: it stops as soon as its output passes the cap, so a small stream
// that inflates to much costs the cap, never what the stream would inflate to.
#include "Kestrum/base/qmxCompress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/WireCompress.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::deflateWith;

// Repeats one line until there are at least n bytes and then cuts, so the result is exactly n long
// and can end inside a line or a multi-byte character. That is fine here: the bytes are only
// compressed and compared.
Bytes textBytes(size_t n) {
  const std::string line = "SH800001|演示科技|10.23|+0.15|\r\n";
  Bytes out;
  while (out.size() < n) out.insert(out.end(), line.begin(), line.end());
  out.resize(n);
  return out;
}

// 32 MiB of zero bytes in about 32 KB: the shape of an answer bomb.
const Bytes& bomb() {
  // Built on the first call and shared by later ones, since compressing 33,554,432 bytes is too
  // slow to repeat. The 15 asks for a zlib stream; the gzip streams below are made with 31.
  static const Bytes stream = deflateWith(Bytes(32u << 20, 0), 15);
  return stream;
}

TEST(qmxInflateBoundedTest, ABombStopsJustPastTheCap) {
  ASSERT_LT(bomb().size(), 64u * 1024);
  struct Case {
    const char* why;
    size_t cap;
    size_t hint;  // what the sender announced
  };
  const Case cases[] = {
      {"a small cap, nothing announced", 1000, 0},
      {"a cap of one step", kqmxInflateStep, 0},
      {"a cap of a few megabytes", 3u << 20, 0},
      {"a lying announcement far below the output", 1u << 20, 4096},
      {"an announcement of the whole output", 2u << 20, 32u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The output starts with four bytes of its own, so the test sees that the inflater appends and
    // that a refusal takes back only what it added.
    Bytes out = {'h', 'e', 'a', 'd'};
    size_t produced = 0;
    EXPECT_EQ(qmxInflateBounded(bomb(), c.cap, out, qmxInflateFormat::Zlib, c.hint, &produced),
              qmxInflateResult::TooLarge);
    // It stopped at the first byte past the cap, having held no more room than that.
    EXPECT_EQ(produced, c.cap + 1);
    // The 4 is the head already in the buffer. A cap smaller than one step may still cost a whole
    // step, hence the max. In the last case the cap of 2 MiB sets the bound, so the announced 32
    // MiB must not be reserved.
    EXPECT_LE(out.capacity(), 4 + std::max(c.cap + 1, kqmxInflateStep));
    EXPECT_EQ(out, (Bytes{'h', 'e', 'a', 'd'})) << "what was there before stays, nothing more";
  }
}

TEST(qmxInflateBoundedTest, StreamsWithinTheCapInflateWhole) {
  const Bytes plain = textBytes(300000);
  const Bytes zlib = deflateWith(plain, 15);
  const Bytes gzip = deflateWith(plain, 31);
  struct Case {
    const char* why;
    const Bytes* stream;
    qmxInflateFormat format;
    size_t cap;
    size_t hint;
  };
  // The cap is inclusive: 300000 bytes under a cap of 300000 are done, not too large. SIZE_MAX is
  // the edge where a plain cap + 1 would wrap to 0.
  const Case cases[] = {
      {"zlib, cap exactly the output", &zlib, qmxInflateFormat::Zlib, plain.size(), plain.size()},
      {"zlib, no hint: the room grows", &zlib, qmxInflateFormat::Zlib, SIZE_MAX, 0},
      {"zlib, a hint far too small", &zlib, qmxInflateFormat::Zlib, 1u << 20, 10},
      {"gzip with the header detected", &gzip, qmxInflateFormat::ZlibOrGzip, 1u << 20, 0},
      {"zlib with the header detected", &zlib, qmxInflateFormat::ZlibOrGzip, 1u << 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Bytes out = {'x'};
    size_t produced = 0;
    ASSERT_EQ(qmxInflateBounded(*c.stream, c.cap, out, c.format, c.hint, &produced), qmxInflateResult::Done);
    EXPECT_EQ(produced, plain.size());
    // Has to stop the test on failure: the comparison below reads plain.size() bytes from index 1
    // and would run past a shorter buffer.
    ASSERT_EQ(out.size(), plain.size() + 1);
    EXPECT_EQ(out[0], 'x');
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin() + 1));
  }
  // One byte less than the output is too small.
  Bytes out;
  EXPECT_EQ(qmxInflateBounded(zlib, plain.size() - 1, out), qmxInflateResult::TooLarge);
  EXPECT_TRUE(out.empty());
}

TEST(qmxInflateBoundedTest, DamagedOrCutStreamsGiveNothing) {
  const Bytes plain = textBytes(5000);
  const Bytes zlib = deflateWith(plain, 15);
  Bytes flipped = zlib;
  flipped[flipped.size() / 2] ^= 0x5A;
  // The first half is sound as far as it goes, so this shows that input ending before the stream's
  // own end counts as damage and not as a short success.
  const Bytes cut(zlib.begin(), zlib.begin() + static_cast<std::ptrdiff_t>(zlib.size() / 2));
  const Bytes gzip = deflateWith(plain, 31);
  const struct {
    const char* why;
    Bytes stream;
    qmxInflateFormat format;
  } cases[] = {
      {"empty", {}, qmxInflateFormat::Zlib},
      {"not a stream", {'h', 'e', 'l', 'l', 'o'}, qmxInflateFormat::Zlib},
      {"a byte flipped inside", flipped, qmxInflateFormat::Zlib},
      {"cut short", cut, qmxInflateFormat::Zlib},
      {"gzip where only zlib is taken", gzip, qmxInflateFormat::Zlib},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Bytes out = {'k'};
    // The cap of 1 MiB is far above the 5000 bytes of text, so the answer comes from the stream
    // and not from the cap.
    EXPECT_EQ(qmxInflateBounded(c.stream, 1u << 20, out, c.format), qmxInflateResult::Damaged);
    EXPECT_EQ(out, Bytes{'k'});
  }
}

TEST(qmxInflateBoundedTest, ZippedDataStopsAtItsCap) {
  EXPECT_FALSE(uncompressZippedData(bomb(), 1u << 20));
  const Bytes plain = textBytes(70000);
  const Bytes gzip = deflateWith(plain, 31);
  // The cap is inclusive here too: 70000 bytes pass at 70000 and are refused at 69999.
  EXPECT_EQ(uncompressZippedData(gzip, plain.size()), plain);
  EXPECT_FALSE(uncompressZippedData(gzip, plain.size() - 1));
}

}  // namespace
