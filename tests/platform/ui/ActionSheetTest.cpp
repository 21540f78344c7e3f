/*
 * Checks how an action sheet orders its buttons, numbers them and appears in the dialog registry.
 * Sheets and alerts share that registry, so the test clears it first and last to keep other
 * dialogs out of its counts.
 */
#include "platform/ui/ActionSheet.h"

#include <gtest/gtest.h>

#include "platform/ui/AlertView.h"

namespace platform {
namespace {

class Chooser : public ActionSheetDelegate {
 public:
  std::vector<int64_t> clicked;
  void actionSheetClickedButtonAtIndex(ActionSheet&, int64_t i) override { clicked.push_back(i); }
};

TEST(ActionSheetTest, ButtonsAreDestructiveOthersThenCancel) {
  Dialog::clearRegistry();
  auto chooser = std::make_shared<Chooser>();
  auto sheet = ActionSheet::withTitle("拨打电话", chooser, "取消", "删除", {"95555", "95566"});
  EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"删除", "95555", "95566", "取消"}));
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);

  auto host = View::create();
  sheet->showInView(host);
  AlertView::withTitle("t", "m", {}, "OK")->show();
  ASSERT_EQ(ActionSheet::visibleSheets().size(), 1u) << "sheets and alerts are told apart";
  EXPECT_EQ(Dialog::visibleDialogs().size(), 2u);
  EXPECT_EQ(sheet->shownInView(), host);
  // Indices run over the combined list, with the destructive button as 0, so 2 is "95566". The
  // press also takes the sheet off the visible list.
  sheet->pressButton(2);
  EXPECT_EQ(chooser->clicked, (std::vector<int64_t>{2}));
  EXPECT_TRUE(ActionSheet::visibleSheets().empty());

  // An empty destructive title adds no button, so its index is -1 and cancel moves up to 1.
  auto plain = ActionSheet::withTitle("拨打电话", {}, "取消", "", {"95555"});
  EXPECT_EQ(plain->buttonTitles(), (std::vector<std::string>{"95555", "取消"}));
  EXPECT_EQ(plain->destructiveButtonIndex(), -1);
  EXPECT_EQ(plain->cancelButtonIndex(), 1);
  Dialog::clearRegistry();
}

}  // namespace
}  // namespace platform
