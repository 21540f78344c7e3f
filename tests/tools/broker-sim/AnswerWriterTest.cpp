/*
 * Checks the frames an answer writer produces for protocols 2013 and 2011, both at fixed offsets
 * and by reading them back. The fixture loads keys from default settings, and the tests vary one
 * sample frame. The head bytes are passed in by each test, so output is repeatable and two frames
 * can be compared byte by byte. Further tests cover compression, deliberate damage to the checks,
 * and keys the writer must refuse.
 */
#include "tools/broker-sim/AnswerWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/support/TempAppBundle.h"
#include "tests/tools/broker-sim/BrokerTestWire.h"

namespace brokersim {
namespace {

using brokertest::bytes;

class AnswerWriterTest : public ::testing::Test {
 protected:
  // value() throws when the settings give no keys, so the test fails here rather than running with
  // empty ones.
  AnswerWriterTest() : keys_(BrokerKeys::fromSettings().value()) {}

  AnswerFrame sample() const {
    AnswerFrame frame;
    frame.action = 20401;
    frame.requestKey = "4096=7=0=0=0=3600.125";
    frame.passThrough = bytes("PT");
    frame.fields = {{"ErrorNo", "-202008"}, {"ErrorMessage", "登录失败"}, {"Token", "T"}};
    return frame;
  }

  // Declared first: the keys below are read from its default settings, whatever an earlier
  // test of the program left in the strings-table cache.
  testsupport::TempAppBundle app_;
  BrokerKeys keys_;
};

TEST_F(AnswerWriterTest, Writes2013FrameByteByByte) {
  const AnswerWriter writer(2, 2013, CipherMode::Framed, keys_);
  const AnswerFrame frame = sample();
  const std::vector<uint8_t> out = writer.write(frame, {0x11, 0x22, 0x33, 0x44});
  // The sample's key has 21 characters, so the sealed block, at 20 + r, starts at byte 41.
  const size_t r = frame.requestKey.size();
  const std::vector<uint8_t> block = brokertest::fieldBlock(frame.fields);
  // 6 is the marker and the length; 12 is the fixed clear fields (action, a zero word, two lengths
  // and four zero bytes); 2 is the text "PT"; 10 is what sealing adds to the field block.
  ASSERT_EQ(out.size(), 6 + 12 + r + 2 + block.size() + 10);
  EXPECT_EQ(out[0], 0xDD);
  EXPECT_EQ(out[1], 0x07);
  // The length counts only what follows it, so the two marker bytes and its own four are taken
  // off.
  EXPECT_EQ(brokertest::get32(&out[2]), out.size() - 6);
  EXPECT_EQ(brokertest::get16(&out[6]), 20401u);
  EXPECT_EQ(brokertest::get16(&out[8]), 0u);
  EXPECT_EQ(brokertest::get16(&out[10]), r);
  EXPECT_EQ(std::string(out.begin() + 12, out.begin() + 12 + r), frame.requestKey);
  EXPECT_EQ(brokertest::get16(&out[12 + r]), 2u);
  EXPECT_EQ(std::string(out.begin() + 14 + r, out.begin() + 16 + r), "PT");
  EXPECT_EQ(brokertest::get32(&out[16 + r]), 0u);
  // The sealed block: the four head bytes as given, then checks a bitwise CRC confirms.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 20 + r, out.begin() + 24 + r),
            std::vector<uint8_t>({0x11, 0x22, 0x33, 0x44}));
  auto answer = brokertest::readAnswer(out, keys_.answers);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->checksVerify);
  ASSERT_TRUE(answer->fields);
  EXPECT_EQ(*answer->fields, frame.fields);
}

TEST_F(AnswerWriterTest, CompressesOnRequest) {
  const AnswerWriter writer(2, 2013, CipherMode::Framed, keys_);
  AnswerFrame frame = sample();
  // A long run of one letter makes the deflated block clearly shorter than the plain one, which
  // the size comparison below relies on.
  frame.fields.push_back({"GRID0", std::string(2000, 'x')});
  frame.compress = true;
  const std::vector<uint8_t> out = writer.write(frame, {1, 2, 3, 4});
  auto answer = brokertest::readAnswer(out, keys_.answers);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->plainLength, brokertest::fieldBlock(frame.fields).size());
  EXPECT_LT(answer->sealed.size(), answer->plainLength);
  ASSERT_TRUE(answer->fields);
  EXPECT_EQ(*answer->fields, frame.fields);
}

TEST_F(AnswerWriterTest, CorruptsTheChosenCheckByteOnly) {
  const AnswerWriter writer(2, 2013, CipherMode::Framed, keys_);
  const std::vector<uint8_t> clean = writer.write(sample(), {5, 6, 7, 8});
  for (unsigned index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    const std::vector<uint8_t> bad = writer.write(sample(), {5, 6, 7, 8}, index);
    ASSERT_EQ(bad.size(), clean.size());
    const size_t sealedStart = 6 + 12 + sample().requestKey.size() + 2;
    // Indexes 0 to 2 are the check bytes just after the four head bytes; 3 to 5 are the last three
    // bytes of the frame. Index 4, for example, is at clean.size() - 2.
    const size_t at = index < 3 ? sealedStart + 4 + index : clean.size() - 3 + (index - 3);
    size_t differing = 0;
    for (size_t i = 0; i < clean.size(); ++i) differing += clean[i] != bad[i];
    EXPECT_EQ(differing, 1u);
    // The chosen byte is inverted in full, and the count above shows that no other byte moved.
    EXPECT_EQ(static_cast<uint8_t>(~clean[at]), bad[at]);
    auto answer = brokertest::readAnswer(bad, keys_.answers);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->checksVerify);
    EXPECT_FALSE(answer->fields);
  }
}

TEST_F(AnswerWriterTest, Writes2011Answers) {
  struct Case {
    const char* why;
    int kind;
    bool compress;
    std::vector<uint8_t> marker;
  };
  // The link kind selects the marker: kind 2 gets the two-byte one and kind 0 the four characters
  // 2003. Offsets below therefore start from m, the marker's size.
  const Case cases[] = {{"exchange link", 2, false, {0xDB, 0x07}},
                        {"non-exchange link", 0, false, {'2', '0', '0', '3'}},
                        {"compressed", 2, true, {0xDB, 0x07}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const AnswerWriter writer(c.kind, 2011, CipherMode::Plain, keys_);
    AnswerFrame frame = sample();
    frame.compress = c.compress;
    const std::vector<uint8_t> out = writer.write(frame, {1, 1, 1, 1});
    const size_t m = c.marker.size();
    ASSERT_GT(out.size(), m + 4);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + m), c.marker);
    EXPECT_EQ(brokertest::get32(&out[m]), out.size() - m - 4);
    std::vector<uint8_t> record = convertPlain(std::span(out).subspan(m + 4), keys_.plainAnswers);
    if (c.compress) {
      // A compressed record is the five-byte tag, a four-byte inflated size at 5, then the zlib
      // stream from 9. It is inflated here so that one set of checks serves every case.
      ASSERT_EQ(std::string(record.begin(), record.begin() + 5), "ZLIB!");
      uLongf size = brokertest::get32(&record[5]);
      std::vector<uint8_t> inflated(size);
      ASSERT_EQ(uncompress(inflated.data(), &size, record.data() + 9, static_cast<uLong>(record.size() - 9)), Z_OK);
      record = inflated;
    }
    // The record has the 2013 clear layout with no pass-through block, then the fields.
    const size_t r = frame.requestKey.size();
    EXPECT_EQ(brokertest::get16(&record[0]), 20401u);
    EXPECT_EQ(std::string(record.begin() + 6, record.begin() + 6 + r), frame.requestKey);
    // The sample carries "PT", yet the 2011 record states a block length of zero, so the fields
    // begin at 12 + r.
    EXPECT_EQ(brokertest::get16(&record[6 + r]), 0u);
    auto fields = brokertest::readFields(std::span(record).subspan(12 + r));
    ASSERT_TRUE(fields);
    EXPECT_EQ(*fields, frame.fields);
  }
}

// Keys built by hand, not from the settings, can be anything: the writer refuses them
// rather than sealing with them, in either cipher.
TEST_F(AnswerWriterTest, WritesNothingWithKeysThatAreNotValid) {
  struct Case {
    const char* why;
    void (*spoil)(BrokerKeys&);
  };
  // Each case breaks one rule of a valid key set: positions lie inside the key and differ from one
  // another, digits are digits, and the plain key has its full length.
  const Case kCases[] = {
      {"a position past the key", [](BrokerKeys& k) { k.answers.positions[3] = 200; }},
      {"two heads at one position", [](BrokerKeys& k) { k.answers.positions[1] = k.answers.positions[0]; }},
      {"a letter among the digits", [](BrokerKeys& k) { k.answers.digits[5] = 'x'; }},
      {"a short plain key", [](BrokerKeys& k) { k.plainAnswers = "123"; }},
      {"nothing at all", [](BrokerKeys& k) { k = BrokerKeys{}; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // A fresh copy for each case, so that one case's damage does not carry into the next.
    BrokerKeys keys = keys_;
    c.spoil(keys);
    ASSERT_FALSE(keys.valid());
    for (const auto& [protocol, cipher] : {std::pair{uint16_t{2013}, CipherMode::Framed},
                                           std::pair{uint16_t{2011}, CipherMode::Plain}}) {
      const AnswerWriter writer(2, protocol, cipher, keys);
      EXPECT_TRUE(writer.write(sample(), {1, 2, 3, 4}).empty()) << protocol;
    }
  }
}

}  // namespace
}  // namespace brokersim
