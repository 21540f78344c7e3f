/*
 * Checks how an answer plan divides its bytes into separate writes and when it asks for the
 * connection to be closed. Each test fills a ten-byte plan, sets fault options on it and looks at
 * the sizes or the contents of the resulting pieces.
 */
#include "tools/broker-sim/AnswerPlan.h"

#include <gtest/gtest.h>

namespace brokersim {
namespace {

AnswerPlan writing(size_t length) {
  AnswerPlan plan;
  plan.kind = AnswerPlan::Kind::Write;
  // The values count up from 0, so a piece lost, repeated or out of order would show when the
  // pieces are joined.
  for (size_t i = 0; i < length; ++i) plan.bytes.push_back(static_cast<uint8_t>(i));
  return plan;
}

std::vector<size_t> sizes(const AnswerPlan& plan) {
  std::vector<size_t> out;
  for (const auto& piece : plan.pieces()) out.push_back(piece.size());
  return out;
}

TEST(AnswerPlanTest, CutsTheBytesAsTheFaultsSay) {
  struct Case {
    const char* why;
    bool oneByte;
    std::vector<size_t> splitAt;
    std::optional<size_t> closeAfter;
    std::vector<size_t> want;
  };
  // For {7, 3, 3, 0, 10, 99} only 3 and 7 fall inside the ten bytes, giving 3, 4 and 3. A close
  // after 50 is held to 9, so the frame never goes out whole. Cuts at 2 and 6 with a close after 5
  // give 2 and 3.
  const Case cases[] = {
      {"whole", false, {}, std::nullopt, {10}},
      {"one byte per write", true, {}, std::nullopt, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"split, unsorted, repeated and out of range", false, {7, 3, 3, 0, 10, 99}, std::nullopt, {3, 4, 3}},
      {"close mid-frame", false, {}, 4, {4}},
      {"close kept inside the last frame", false, {}, 50, {9}},
      {"close before any byte", false, {}, 0, {}},
      {"split then close", false, {2, 6}, 5, {2, 3}},
      {"one byte then close", true, {}, 3, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    AnswerPlan plan = writing(10);
    plan.oneBytePerWrite = c.oneByte;
    plan.splitAt = c.splitAt;
    plan.closeAfter = c.closeAfter;
    EXPECT_EQ(sizes(plan), c.want);
    EXPECT_EQ(plan.closes(), c.closeAfter.has_value());
  }
}

TEST(AnswerPlanTest, PacedPiecesAreOfTheirSizeWithTheRestLast) {
  AnswerPlan plan = writing(10);
  plan.pacedPieceBytes = 4;
  EXPECT_TRUE(plan.paced());
  EXPECT_EQ(sizes(plan), (std::vector<size_t>{4, 4, 2}));
  plan.closeAfter = 6;
  EXPECT_EQ(sizes(plan), (std::vector<size_t>{4, 2}));
  plan.kind = AnswerPlan::Kind::Nothing;
  EXPECT_FALSE(plan.paced());
}

TEST(AnswerPlanTest, PiecesJoinToTheBytes) {
  AnswerPlan plan = writing(10);
  plan.splitAt = {1, 5};
  std::vector<uint8_t> joined;
  for (const auto& piece : plan.pieces()) joined.insert(joined.end(), piece.begin(), piece.end());
  EXPECT_EQ(joined, plan.bytes);
}

TEST(AnswerPlanTest, NothingToWriteUnlessWriting) {
  AnswerPlan plan = writing(10);
  plan.kind = AnswerPlan::Kind::Hold;
  EXPECT_TRUE(plan.pieces().empty());
  plan.closeAfter = 3;
  EXPECT_FALSE(plan.closes());
}

}  // namespace
}  // namespace brokersim
