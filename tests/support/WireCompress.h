#pragma once
// Compressed and ciphered bodies as a server makes them, for tests of answers and of the
// inflater.
#include "tests/support/WireBytes.h"

namespace testsupport {

// Deflates with zlib directly; windowBits 15 gives a zlib stream, 31 a gzip file, -15 raw.
Bytes deflateWith(const Bytes& input, int windowBits);
// A zlib stream, as compress2 writes it.
Bytes zlibOf(const Bytes& plain);
// What a server sends: ciphered with the key of answers (a fixed random source).
Bytes serverCipher(const Bytes& plain);

}  // namespace testsupport
