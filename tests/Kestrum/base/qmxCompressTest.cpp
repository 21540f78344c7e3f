/*
 * Runs the compression helpers on generated data and on streams built with zlib through
 * deflateWith. Compressible text must survive a round trip, while noise must be refused because
 * its packed form would not fit in a buffer of the source's size. The fixed-size qmxUncompress is
 * held to an exact output length; uncompressZippedData sizes its own result and is held to an
 * optional cap. The tests share no state, so they may run in any order.
 */
#include "Kestrum/base/qmxCompress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/WireCompress.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::deflateWith;

Bytes textBytes(size_t n) {
  // One line is 34 bytes in UTF-8, so textBytes(99) repeats it three times to 102 bytes and cuts
  // off the last 3. A cut may split a character, which does not matter because the tests compare
  // bytes.
  const std::string line = "SH800001|演示科技|10.23|+0.15|";
  Bytes out;
  while (out.size() < n) out.insert(out.end(), line.begin(), line.end());
  out.resize(n);
  return out;
}

// Bytes that do not compress (a simple generator, deterministic across runs).
Bytes noiseBytes(size_t n) {
  Bytes out(n);
  // The seed must not be 0: shifts and exclusive-ors of 0 give 0 again, and the output would be a
  // run of zeros that compresses very well.
  uint32_t x = 2463534242u;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

TEST(qmxCompressTest, Compress2RoundTripsAndRefusesGrowth) {
  const Bytes body = textBytes(4096);
  Bytes packed(body.size());
  // The length goes in as the room available and comes back as the bytes used, so it must be set
  // again before a further call.
  size_t packedLen = packed.size();
  ASSERT_TRUE(qmxcompress2(packed.data(), &packedLen, body.data(), body.size()));
  ASSERT_LT(packedLen, body.size());
  Bytes back(body.size());
  ASSERT_TRUE(qmxUncompress(packed.data(), packedLen, back.data(), back.size()));
  EXPECT_EQ(back, body);

  size_t defaultLen = packed.size();
  ASSERT_TRUE(qmxcompress(packed.data(), &defaultLen, body.data(), body.size()));
  EXPECT_LE(defaultLen, packedLen) << "the default level packs at least as tight as level 1";

  // The room equals the source size. A zlib stream adds a 2-byte header and a 4-byte checksum, so
  // even the single byte cannot fit.
  for (size_t n : {size_t{1}, size_t{16}, size_t{600}}) {
    SCOPED_TRACE(n);
    const Bytes noise = noiseBytes(n);
    Bytes out(n);
    size_t outLen = out.size();
    EXPECT_FALSE(qmxcompress2(out.data(), &outLen, noise.data(), noise.size()));
    outLen = out.size();
    EXPECT_FALSE(qmxcompress(out.data(), &outLen, noise.data(), noise.size()));
  }
}

TEST(qmxCompressTest, CompressNeverWritesPastTheGivenLength) {
  const Bytes body = textBytes(2000);
  Bytes buffer(64, 0xEE);
  size_t room = 16;  // smaller than the source and than its compressed form
  EXPECT_FALSE(qmxcompress2(buffer.data(), &room, body.data(), body.size()));
  // The 0xEE fill marks bytes 16 to 63, which lie beyond the stated room; a changed one would
  // reveal a write past the limit although the real buffer is larger.
  for (size_t i = 16; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
  EXPECT_FALSE(qmxcompress2(nullptr, &room, body.data(), body.size()));
}

TEST(qmxCompressTest, UncompressWantsTheExactLength) {
  const Bytes body = textBytes(99);
  const Bytes packed = deflateWith(body, 15);
  struct Case {
    const char* why;
    size_t expected;
    bool ok;
  };
  const Case cases[] = {
      {"exact", 99, true},
      {"one more than produced", 100, false},
      {"one less than produced", 98, false},
      {"zero", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The extra byte keeps out.data() a real pointer when expected is 0, so that case is refused
    // for its length and not for a lack of buffer.
    Bytes out(c.expected + 1, 0xAB);
    EXPECT_EQ(qmxUncompress(packed.data(), packed.size(), out.data(), c.expected), c.ok);
    if (c.ok) {
      EXPECT_TRUE(std::equal(body.begin(), body.end(), out.begin()));
    }
  }
  Bytes out(99);
  EXPECT_FALSE(qmxUncompress(packed.data(), 0, out.data(), out.size()));
  // Dropping the last byte damages the closing checksum, not the packed text, so having all 99
  // bytes is not enough for success.
  EXPECT_FALSE(qmxUncompress(packed.data(), packed.size() - 1, out.data(), out.size())) << "cut short";
}

TEST(qmxCompressTest, InflateAcceptsGzipAndZlib) {
  const Bytes small = textBytes(300);
  const Bytes big = textBytes(3 * 1024 * 1024 + 7);  // grows the buffer many times
  for (const Bytes* plain : {&small, &big}) {
    // In zlib's convention 15 writes a zlib header and 31 (15 + 16) a gzip one; the negative value
    // used further down writes raw deflate.
    for (int windowBits : {15, 31}) {
      SCOPED_TRACE(testing::Message() << plain->size() << " bytes, window bits " << windowBits);
      auto out = uncompressZippedData(deflateWith(*plain, windowBits));
      ASSERT_TRUE(out.has_value());
      EXPECT_EQ(*out, *plain);
    }
  }
}

TEST(qmxCompressTest, InflateRefusesBadInput) {
  const Bytes plain = textBytes(5000);
  const Bytes zlib = deflateWith(plain, 15);
  struct Case {
    const char* why;
    Bytes input;
  };
  const Case cases[] = {
      {"empty", {}},
      {"raw deflate without a header", deflateWith(plain, -15)},
      {"cut short", Bytes(zlib.begin(), zlib.begin() + zlib.size() / 2)},
      {"not compressed", textBytes(100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(uncompressZippedData(c.input).has_value());
  }
}

TEST(qmxCompressTest, InflateStopsAtTheCap) {
  const Bytes plain(100000, 'a');
  const Bytes gzip = deflateWith(plain, 31);
  // The cap is inclusive: 100000 bytes pass a cap of 100000 and fail one of 99999. A cap of 0 is a
  // real limit, not a sign for "no limit".
  EXPECT_FALSE(uncompressZippedData(gzip, plain.size() - 1).has_value());
  auto atCap = uncompressZippedData(gzip, plain.size());
  ASSERT_TRUE(atCap.has_value());
  EXPECT_EQ(atCap->size(), plain.size());
  EXPECT_FALSE(uncompressZippedData(gzip, 0).has_value());
}

TEST(qmxCompressTest, Crc32IsZlibs) {
  const std::string check = "123456789";
  // This is the published check value of the standard CRC-32 for the digits 1 to 9.
  EXPECT_EQ(qmxCrc32({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xCBF43926u);
  EXPECT_EQ(qmxCrc32({}), 0u);
}

}  // namespace
