/*
 * Checks MD5 against the standard vectors in upper-case and lower-case hex, and checks that bytes
 * and text with the same content give the same digest.
 */
#include "platform/security/MD5.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/core/Value.h"

namespace platform {
namespace {

struct Vector {
  const char* in;
  const char* hex;
};

// The test suite of the MD5 definition.
const Vector kVectors[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(MD5Test, MatchesTheStandardVectorsInBothCases) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.in);
    EXPECT_EQ(MD5::hex(std::string_view(v.in)), v.hex);
    // The expected lower-case form is derived from the upper-case one, so the table needs one
    // column. The cast below matters because tolower is undefined for negative values.
    std::string lower = v.hex;
    for (char& c : lower) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(MD5::hexLower(std::string_view(v.in)), lower);
  }
}

TEST(MD5Test, DigestOfBytesMatchesDigestOfText) {
  // The zero byte would cut the input short if the text were treated as a C string, and 0xff is
  // negative where char is signed.
  const Data bytes = {'a', 'b', 'c', 0x00, 0xff};
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(MD5::digest(bytes), MD5::digest(std::string_view(text)));
  const MD5::Digest abc = MD5::digest(std::string_view("abc"));
  // First and last byte of the abc vector above, 90 and 72, which fixes the byte order of the raw
  // digest.
  EXPECT_EQ(abc[0], 0x90);
  EXPECT_EQ(abc[15], 0x72);
}

}  // namespace
}  // namespace platform
