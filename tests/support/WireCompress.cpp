/*
 * Builds test bodies by calling zlib directly or by sealing with the client's receiving key and a
 * fixed random sequence, so equal input gives equal bytes.
 */
#include "tests/support/WireCompress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxCipherKeys.h"
#include "tests/support/WireGlobals.h"

namespace testsupport {

Bytes deflateWith(const Bytes& input, int windowBits) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound is the worst case for compressing in one call, which lets Z_FINISH reach
  // Z_STREAM_END without a loop.
  Bytes out(deflateBound(&s, input.size()) + 32);
  s.next_in = const_cast<Bytef*>(input.data());
  s.avail_in = static_cast<uInt>(input.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

Bytes zlibOf(const Bytes& plain) {
  Bytes out(compressBound(plain.size()));
  // Passed in as the room available and set by compress2 to the bytes written.
  uLongf n = out.size();
  EXPECT_EQ(compress2(out.data(), &n, plain.data(), plain.size(), 9), Z_OK);
  out.resize(n);
  return out;
}

Bytes serverCipher(const Bytes& plain) {
  return qmxFramedEncode(plain, *qmxFramedKeyForReceiving(), fixedRandom(7));
}

}  // namespace testsupport
