/*
 * Checks Base64 in both directions: standard vectors, a long binary value, and the decoder's
 * tolerance of untidy input. The decoder yields an optional, so the tests keep empty data, which
 * is a valid result, apart from a refusal, which is nullopt.
 */
#include "platform/security/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

std::string text(const Data& data) { return std::string(data.begin(), data.end()); }

struct Vector {
  const char* plain;
  const char* encoded;
};

// The test vectors of the Base64 standard.
const Vector kVectors[] = {
    {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, EncodesAndDecodesStandardVectors) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.plain);
    EXPECT_EQ(Base64::encode(std::string_view(v.plain)), v.encoded);
    auto decoded = Base64::decode(v.encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(text(*decoded), v.plain);
  }
}

TEST(Base64Test, LongBinaryEncodesOnOneLineAndRoundTrips) {
  // Three runs of all 256 byte values make 768 bytes, long enough to show any line wrapping.
  Data all;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) {
      all.push_back(static_cast<uint8_t>(b));
    }
  }
  const std::string encoded = Base64::encode(all);
  // Each started group of 3 bytes gives 4 characters: (768 + 2) / 3 is 256, times 4 is 1024.
  EXPECT_EQ(encoded.size(), (all.size() + 2) / 3 * 4);
  EXPECT_EQ(encoded.find_first_of("\r\n "), std::string::npos);
  EXPECT_EQ(Base64::decode(encoded), all);
}

TEST(Base64Test, DecodeSkipsCharactersOutsideTheAlphabetAndAcceptsMissingPadding) {
  struct Case {
    const char* why;
    const char* in;
    std::optional<std::string> want;
  };
  // Padding may be missing or too long, but the characters must still make whole bytes. Zm8
  // carries 18 bits, enough for two bytes, while the fifth character of Zm9vY adds just 6 bits,
  // less than one byte, so the input is refused.
  const Case cases[] = {
      {"line breaks of wrapped text", "Zm9v\r\nYmFy\r\n", "foobar"},
      {"blanks and junk anywhere", " Zm 9v*Ym!F\ty~", "foobar"},
      {"padding missing, two left", "Zm8", "fo"},
      {"padding missing, three left", "Zm9vYg", "foob"},
      {"extra padding", "Zg====", "f"},
      {"only junk is empty data", "*** \n", ""},
      {"a single dangling character", "Zm9vY", std::nullopt},
      {"data after the padding", "Zg==Zg==", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto decoded = Base64::decode(c.in);
    // Stops here on a mismatch, since the next step would otherwise read a wanted text that is not
    // there.
    ASSERT_EQ(decoded.has_value(), c.want.has_value());
    if (decoded) {
      EXPECT_EQ(text(*decoded), *c.want);
    }
  }
}

}  // namespace
}  // namespace platform
