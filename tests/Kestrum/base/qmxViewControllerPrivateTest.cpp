/*
 * Checks free functions that keep extra values on a view controller and decide from them whether
 * the controller matches an asked kind and type. The first test writes through the setters and
 * reads back through the getters, so it also fixes the defaults of a controller that was never
 * written. The matching test stores a kind and perhaps a type, then compares the answer of
 * isKindofVcKind with a table. The last test covers the bottom bar setter, which also calls a
 * method registered on the controller by name.
 */
#include "Kestrum/base/qmxViewControllerPrivate.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/MethodRegistry.h"

using platform::Value;
using platform::ViewController;

namespace {

TEST(qmxViewControllerPrivateTest, RecordValuesReadBackAndDefault) {
  auto screen = ViewController::create();
  EXPECT_EQ(getVcShowKind(*screen), 0);
  EXPECT_EQ(getQmxTradeLoginSign(*screen), 0);
  EXPECT_FALSE(getVcShowType(*screen));
  EXPECT_FALSE(getQmxVcTraceName(*screen));

  // The type is kept as text, so the number 12 reads back as "12", while kind and sign stay
  // integers.
  setVcShowType(*screen, Value(12));
  setVcShowKind(*screen, -7);
  setQmxTradeLoginSign(*screen, 1);
  setQmxVcTraceName(*screen, Value("quote"));
  EXPECT_EQ(getVcShowType(*screen), "12");
  EXPECT_EQ(getVcShowKind(*screen), -7);
  EXPECT_EQ(getQmxTradeLoginSign(*screen), 1);
  EXPECT_EQ(getQmxVcTraceName(*screen), "quote");

  setVcShowType(*screen, Value("Buy"));
  EXPECT_EQ(getVcShowType(*screen), "Buy");
}

TEST(qmxViewControllerPrivateTest, KindAndTypeMatching) {
  struct Case {
    const char* why;
    std::optional<const char*> screenType;  // nothing: never set
    int32_t askedKind;
    const char* askedType;
    bool want;
  };
  const Case cases[] = {
      {"another kind", "Buy", 4, "Buy", false},
      {"same type ignoring case", "Buy", 5, "buy", true},
      {"asked -1 matches nothing", "Buy", 5, "-1", false},
      {"asked 0 matches every type", "Buy", 5, "0", true},
      {"asked -2 matches every type", "Buy", 5, "-2", true},
      {"another type", "Buy", 5, "Sell", false},
      {"screen without type matches", std::nullopt, 5, "Sell", true},
      {"screen without type, asked -1", std::nullopt, 5, "-1", false},
      {"screen typed -1 matches nothing", "-1", 5, "0", false},
      {"screen typed -2 matches anything", "-2", 5, "Sell", true},
      {"numbers compare as text", "7", 5, "07", false},
      {"text with a leading number", "3abc", 5, "3ABC", true},
      {"a leading number 0 matches every type", "Buy", 5, " 0x", true},
      {"an empty type matches every type", "Buy", 5, "", true},
      {"a word is no number", "Buy", 5, "-Sell", false},
  };
  // The screen's kind is 5 throughout, so the row asking for 4 fails on kind alone. The wildcards
  // go by the number a text starts with: " 0x" reads as 0 and matches "Buy", and so does an empty
  // text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto screen = ViewController::create();
    setVcShowKind(*screen, 5);
    // Without a type the setter is not called at all, since a stored empty text would be a
    // different case from a missing one.
    if (c.screenType) setVcShowType(*screen, Value(*c.screenType));
    EXPECT_EQ(isKindofVcKind(*screen, c.askedKind, c.askedType), c.want);
  }
}

TEST(qmxViewControllerPrivateTest, HidingTheBottomBarCallsTheScreensToolbarHook) {
  auto plain = ViewController::create();
  SetHidesBottomBarWhenPushed(*plain, true);
  EXPECT_TRUE(plain->hidesBottomBarWhenPushed());

  auto screen = ViewController::create();
  std::vector<bool> calls;
  platform::MethodRegistry::shared().addMethod(*screen, "SetToolbarHiddens:",
                                               [&](platform::Object&, const std::any& a1, const std::any&) {
                                                 calls.push_back(platform::anyValue(a1).boolValue());
                                                 return std::any();
                                               });
  SetHidesBottomBarWhenPushed(*screen, true);
  SetHidesBottomBarWhenPushed(*screen, false);
  // The hook comes on top of the controller's own property, which must still follow the last call.
  EXPECT_FALSE(screen->hidesBottomBarWhenPushed());
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

}  // namespace
