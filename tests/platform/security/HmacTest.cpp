/*
 * Checks HMAC-SHA256 against published vectors and the comparison helper against pairs of short
 * texts. The digest comes in two forms, hex text and raw bytes; the vectors fix the hex form, and
 * the raw form is checked for its size.
 */
#include "platform/security/Hmac.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Key and message are std::string so that they can hold arbitrary bytes with an explicit length.
struct Vector {
  const char* why;
  std::string key;
  std::string message;
  const char* hex;
};

// The HMAC-SHA256 vectors published with the algorithm (the truncated-output case is left out).
TEST(HmacTest, MatchesPublishedSha256Vectors) {
  // SHA-256 works on blocks of 64 bytes. The keys of 131 bytes exceed one block and are hashed to
  // 32 bytes first, a path the shorter keys do not take.
  const Vector vectors[] = {
      {"short key", std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"key shorter than the block", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"repeated bytes", std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"counting key",
       std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19", 25),
       std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"key longer than the block", std::string(131, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"key and message longer than the block", std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. "
       "The key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.why);
    EXPECT_EQ(Hmac::sha256Hex(v.key, v.message), v.hex);
    const Hmac::Sha256 raw = Hmac::sha256(v.key, v.message);
    // 32 bytes match the 64 digits of the hex form.
    EXPECT_EQ(raw.size(), 32u);
  }
}

TEST(HmacTest, ConstantTimeEqualComparesWholeValues) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // The pairs differ in the last byte, in the first byte, or in length alone. A comparison that
  // stopped at the shorter text would wrongly accept abc against abcd, and the empty text against
  // a.
  const Case cases[] = {
      {"", "", true},          {"abc", "abc", true}, {"abc", "abd", false},
      {"abc", "abcd", false},  {"xbc", "abc", false}, {"", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Hmac::constantTimeEqual(c.a, c.b), c.equal);
  }
}

}  // namespace
}  // namespace platform
