/*
 * Checks DES against fixed vectors, its PKCS#7 padding, round trips near the block size, and the
 * inputs decrypt must refuse. The helper rawBlock cuts the padding block off a ciphertext, which
 * lets the tests compare single blocks and also build ciphertexts whose decrypted padding is
 * wrong.
 */
#include "platform/security/DES.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/security/ByteView.h"

namespace platform {
namespace {

const DES::Key kKey = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};

// Reads two digits at a time; an odd last digit is dropped, and std::stoi throws if a pair does
// not start with a hex digit.
Data hexBytes(std::string_view hex) {
  Data out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// The first block of a padded encryption is the raw DES block of the first 8 bytes.
Data rawBlock(const Data& plain8, const DES::Key& key) {
  Data cipher = DES::encrypt(plain8, key);
  return Data(cipher.begin(), cipher.begin() + 8);
}

TEST(DESTest, MatchesClassicSingleBlockVectors) {
  EXPECT_EQ(rawBlock(hexBytes("0123456789ABCDEF"), kKey), hexBytes("85E813540F0AB405"));
  EXPECT_EQ(rawBlock(Data(8, 0), DES::Key{}), hexBytes("8CA64DE9C1B123A7"));
}

TEST(DESTest, PadsWithPkcs7) {
  struct Case {
    const char* plain;
    const char* cipher;
  };
  // The 8-byte text gets a whole extra block of padding. Its second cipher block equals the cipher
  // of the empty text, because both encrypt the same eight pad bytes and no block depends on the
  // one before.
  const Case cases[] = {
      {"", "FDF2E174492922F8"},
      {"a", "0FDF58BD496D2CAF"},
      {"12345678", "8B96B79529CCA218FDF2E174492922F8"},
      {"Hello, DES!", "14BB8A12AA262964C473AB4EA4907068"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(DES::encrypt(byteView(c.plain), kKey), hexBytes(c.cipher));
    EXPECT_EQ(DES::decrypt(hexBytes(c.cipher), kKey), bytes(c.plain));
  }
}

TEST(DESTest, RoundTripsEveryLengthAroundTheBlockSize) {
  for (size_t length = 0; length <= 17; ++length) {
    SCOPED_TRACE(length);
    Data plain(length);
    for (size_t i = 0; i < length; ++i) {
      plain[i] = static_cast<uint8_t>(i * 37 + 1);
    }
    const Data cipher = DES::encrypt(plain, kKey);
    // There is always at least one pad byte: length 7 gives 8 bytes, length 8 gives 16 and length
    // 17 gives 24.
    EXPECT_EQ(cipher.size(), (length / 8 + 1) * 8);
    EXPECT_EQ(DES::decrypt(cipher, kKey), plain);
  }
}

TEST(DESTest, DecryptRefusesBadLengthsAndBadPadding) {
  struct Case {
    const char* why;
    Data cipher;
  };
  // Each 8-byte text ends in the padding under test. The zero byte is appended to a std::string
  // because a view made from a literal would end before it.
  const Case cases[] = {
      {"empty", {}},
      {"not whole blocks", Data(12, 0x41)},
      {"pad byte 0", rawBlock(bytes(std::string("ABCDEFG") + '\0'), kKey)},
      {"pad byte above the block size", rawBlock(bytes("ABCDEFG\x09"), kKey)},
      {"pad bytes that differ", rawBlock(bytes("ABCDEF\x02\x03"), kKey)},
      {"pad bytes that differ further in", rawBlock(bytes("ABCDE\x04\x03\x03"), kKey)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DES::decrypt(c.cipher, kKey), std::nullopt);
  }
  // The same construction with valid padding decrypts, so the refusals above come from the pad
  // bytes and not from the way the blocks are made.
  EXPECT_EQ(DES::decrypt(rawBlock(bytes("ABCDEF\x02\x02"), kKey), kKey), bytes("ABCDEF"));
}

}  // namespace
}  // namespace platform
