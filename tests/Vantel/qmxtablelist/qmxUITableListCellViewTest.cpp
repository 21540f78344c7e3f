/*
 * Checks what a menu list cell shows for its node, level, properties, skin and device, and how the
 * section header that wraps such a cell handles taps. The cell tests write small image files, give
 * a cell its settings and node, and then compare frames, images or recorded drawing operations.
 * Where a test has to tell images apart, their files differ in width, so the width alone shows
 * which one was picked. The header test sends taps through a window and reads the order of the
 * delegate calls from a log.
 */
#include "Vantel/qmxtablelist/qmxUITableListCellView.h"

#include <gtest/gtest.h>

#include <numbers>

#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxtablelist/qmxUITableListInfo.h"
#include "Vantel/qmxtablelist/qmxUITableListSectionView.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "platform/core/Text.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/Vantel/qmxtablelist/MenuFixture.h"

namespace {

using platform::Dictionary;
using platform::Rect;
using platform::RecordingContext;
using Node = std::shared_ptr<qmxUITableListInfo>;

// The second field of the line becomes the title, "买入", which the layout and header tests expect.
// With no children given, the node has nothing to open.
Node nodeAt(int32_t level, std::vector<std::string> children = {}) {
  auto node = qmxUITableListInfo::init();
  node->setPlistfile(std::string_view(), "trade|买入|1101");
  node->setAyValueChild(children);
  node->setCellLevel(level);
  return node;
}

// The view's rectangle before its turn (the arrow is turned about its centre).
std::string frameText(const platform::View* view) {
  // A view that was not created and one that is hidden read the same, so the tests accept either
  // way of leaving it out.
  if (!view || view->isHidden()) return "hidden";
  // A turn changes the frame but neither bounds nor centre: an arrow of 12 x 12 centred at (284,
  // 22) reads 278,16 at whatever angle.
  const platform::Size s = view->bounds().size;
  const Rect r(view->center().x - s.width / 2, view->center().y - s.height / 2, s.width, s.height);
  return platform::format("%d,%d,%d,%d", static_cast<int>(r.origin.x), static_cast<int>(r.origin.y),
                          static_cast<int>(r.width()), static_cast<int>(r.height()));
}

class qmxUITableListCellViewTest : public menutest::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // The arrow test ends with skin 1, so each test selects 0 anew.
    useSkin(0);
  }
  // A cell of 320 x 44 at the level, showing the node with the icon name.
  static std::shared_ptr<qmxUITableListCellView> cellFor(const Node& node, int64_t level, const std::string& icon,
                                                         std::optional<Dictionary> property = std::nullopt) {
    auto cell = qmxUITableListCellView::initWithStyle(platform::TableViewCellStyle::Subtitle, "qmxTablelistCell");
    // No property and an empty one differ: without the call the cell keeps its default icon and
    // arrow rectangles, while an empty Dictionary leaves both views hidden.
    if (property) cell->setCellproperty(property);
    cell->setIndentationLevel(level);
    cell->setCellInfo(node->cellTitle(), icon, std::nullopt, node);
    return cell;
  }
};

TEST_F(qmxUITableListCellViewTest, LayoutPlacesIconArrowAndTitle) {
  writeImage("qmximage_trade.png");
  const Dictionary rects{{"IconRect", ",,26,26"}, {"RightRect", ",,12,12"}};
  // Works on a copy of rects, so one case's extra keys do not reach the next.
  auto with = [&](Dictionary extra) {
    Dictionary d = rects;
    for (const auto& [k, v] : extra) d.set(k, v);
    return d;
  };
  struct Case {
    const char* why;
    std::optional<Dictionary> property;
    int64_t level;
    const char* icon;
    const char* iconFrame;
    const char* arrowFrame;
    const char* titleFrame;
  };
  // Traced for the first row: the icon starts at 2 levels x 20 = 40 and ends at 66, and the title
  // follows after the margin of 5 at 71. The arrow ends at 320 - 20 - 2 x 5 = 290, so it starts at
  // 278, and the title stops 5 before it: 273 - 71 = 202. With margin 0 the title runs from 66 to
  // 288. An indentation of 30 moves icon and title but not the arrow.
  const Case cases[] = {
      {"level 2 with an icon", std::nullopt, 2, "trade", "40,9,26,26", "278,16,12,12", "71,10,202,24"},
      {"level 2 without the icon image", std::nullopt, 2, "nothing", "hidden", "278,16,12,12", "45,10,228,24"},
      {"a header cell leads by 2m", std::nullopt, 0, "", "hidden", "278,16,12,12", "15,10,258,24"},
      {"margin 0 is used", with({{"CellMargin", "0"}}), 2, "trade", "40,9,26,26", "288,16,12,12", "66,10,222,24"},
      {"a negative margin keeps 5", with({{"cellmargin", "-3"}}), 2, "trade", "40,9,26,26", "278,16,12,12",
       "71,10,202,24"},
      {"indentation 0 keeps 20", with({{"Indentation", "0"}}), 2, "trade", "40,9,26,26", "278,16,12,12",
       "71,10,202,24"},
      {"indentation 30", with({{"INDENTATION", "30"}}), 2, "trade", "60,9,26,26", "278,16,12,12", "91,10,182,24"},
      {"a tall icon fills the height", with({{"IconRect", ",,26,60"}}), 2, "trade", "40,0,26,44", "278,16,12,12",
       "71,10,202,24"},
      {"no icon or arrow rect", Dictionary{}, 2, "trade", "hidden", "hidden", "40,10,260,24"},
      {"a title rect", with({{"TitleRect", "10,,100,30"}}), 2, "trade", "40,9,26,26", "278,16,12,12", "71,7,100,30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto cell = cellFor(nodeAt(static_cast<int32_t>(c.level)), c.level, c.icon, c.property);
    EXPECT_EQ(frameText(cell->iconimageview().get()), c.iconFrame);
    EXPECT_EQ(frameText(cell->rightimageview().get()), c.arrowFrame);
    EXPECT_EQ(frameText(cell->titleLabel().get()), c.titleFrame);
    EXPECT_EQ(cell->titleLabel()->text(), "买入");
  }
}

TEST_F(qmxUITableListCellViewTest, IconImageFollowsItsName) {
  writeImage("qmximage_trade.png", 10, 10);
  writeImage("qmx_hqmenu_default.png", 12, 12);
  writeImage("QMXMenuIcon.png", 14, 14);
  struct Case {
    const char* why;
    const char* icon;
    int32_t level;
    double size;  // 0: no image
  };
  // A name containing qmx in any case is taken as the file name; "trade" becomes
  // "qmximage_trade.png". The default image, 12 wide, steps in for a prefixed name whose file is
  // missing, at level 0, but not for an empty name.
  const Case cases[] = {
      {"a name with qmx is used as it stands", "QMXMenuIcon.png", 2, 14},
      {"a name with qmx gets no default", "QmxMissing.png", 0, 0},
      {"other names get the prefix", "trade", 2, 10},
      {"a missing image at level 0 falls back", "missing", 0, 12},
      {"a missing image deeper shows none", "missing", 2, 0},
      {"no name", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The cell's indentation level stays at 2 while the node's level varies, so the fallback to
    // the default image has to depend on the node.
    auto cell = cellFor(nodeAt(c.level), 2, c.icon);
    const auto& image = cell->iconimageview()->image();
    EXPECT_EQ(image ? image->size().width : 0, c.size);
  }

  // A reused cell does not keep the icon of the row it showed before.
  auto cell = cellFor(nodeAt(2), 2, "trade");
  // Makes sure there is an old icon to lose; otherwise the null check after the reuse would prove
  // nothing.
  ASSERT_NE(cell->iconimageview()->image(), nullptr);
  cell->setCellInfo("卖出", "missing", std::nullopt, nodeAt(2));
  EXPECT_EQ(cell->iconimageview()->image(), nullptr);
  EXPECT_TRUE(cell->iconimageview()->isHidden());
  // A missing value keeps the earlier one.
  cell->setCellInfo("卖出", std::nullopt, std::nullopt, nullptr);
  // nullopt leaves the stored name alone, unlike an empty string, which is a name in its own right
  // and shows no icon.
  EXPECT_EQ(cell->cellinfo().IconImage, "missing");
  EXPECT_EQ(cell->titleLabel()->text(), "卖出");
}

TEST_F(qmxUITableListCellViewTest, ArrowTurnsForAnOpenSectionWithChildren) {
  writeImage("QMXTableArrorRight.png", 6, 6);
  writeImage("QMXTableArrorRight_white.png", 8, 8);
  writeImage("qmxOtherArrow.png", 9, 9);
  const auto quarter = platform::AffineTransform::rotation(std::numbers::pi / 2);
  // An arrow that is not turned still carries a rotation of one degree, so comparing it with the
  // identity would fail.
  const auto degree = platform::AffineTransform::rotation(std::numbers::pi / 180);
  struct Case {
    const char* why;
    int skin;
    bool opened;
    bool children;
    std::optional<std::string> right;
    double size;
    bool turned;
  };
  // The turn needs both an open cell and children, whatever the skin. The skin decides the image,
  // and skin 1 overrules a right image named for the cell.
  const Case cases[] = {
      {"closed, black skin", 0, false, true, std::nullopt, 6, false},
      {"open with children", 0, true, true, std::nullopt, 6, true},
      {"open without children", 0, true, false, std::nullopt, 6, false},
      {"a right image of its own", 0, false, false, "qmxOtherArrow.png", 9, false},
      {"the white skin's arrow always", 1, true, true, "qmxOtherArrow.png", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    useSkin(c.skin);
    auto cell = qmxUITableListCellView::initWithStyle(platform::TableViewCellStyle::Default, "x");
    cell->setOpened(c.opened);
    cell->setCellInfo("行情", "", c.right, nodeAt(0, c.children ? std::vector<std::string>{"a|A|1"} : std::vector<std::string>{}));
    ASSERT_NE(cell->rightimageview(), nullptr);
    ASSERT_NE(cell->rightimageview()->image(), nullptr);
    EXPECT_EQ(cell->rightimageview()->image()->size().width, c.size);
    EXPECT_EQ(cell->rightimageview()->transform(), c.turned ? quarter : degree);
    EXPECT_EQ(frameText(cell->rightimageview().get()), "278,16,12,12") << "placed upright, turned about its centre";
  }
}

TEST_F(qmxUITableListCellViewTest, SelectionImageShowsOnATabletOnly) {
  writeImage("QMXMenuSelect.png", 5, 5);
  writeImage("qmxRowBack.png", 7, 7);
  for (bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    useDevice(pad);
    auto node = nodeAt(2);
    node->setBSelected(true);
    auto cell = cellFor(node, 2, "");
    const auto& back = cell->backgroundimageview();
    if (!pad) {
      EXPECT_TRUE(!back || back->isHidden());
      continue;
    }
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isHidden());
    EXPECT_EQ(back->image()->size().width, 5);
    // Subviews run from back to front, so the first one lies beneath the others.
    EXPECT_EQ(cell->subviews().front(), back) << "behind everything";
    // Reused for an entry that is not chosen: the selection goes.
    cell->setCellInfo("卖出", "", std::nullopt, nodeAt(2));
    EXPECT_TRUE(back->isHidden());
    // A background of the property shows instead.
    cell->setCellproperty(Dictionary{{"Background", "qmxRowBack.png"}});
    cell->layoutIfNeeded();
    EXPECT_FALSE(back->isHidden());
    EXPECT_EQ(back->image()->size().width, 7);
  }
}

TEST_F(qmxUITableListCellViewTest, CellDrawsTitleIconAndHairlineInThemeColours) {
  writeImage("qmximage_trade.png");
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    auto cell = qmxUITableListCellView::initWithStyle(platform::TableViewCellStyle::Subtitle, "x");
    cell->setNType(type);
    cell->setIndentationLevel(2);
    cell->setCellInfo("普通买入", "trade", std::nullopt, nodeAt(2));
    RecordingContext recording;
    platform::drawViewTree(*cell, recording);

    const auto texts = recording.operationsOf(RecordingContext::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "普通买入");
    EXPECT_EQ(texts[0].style.color, type == 0 ? qmxThemeTextColorLabel() : qmxThemeHQFixTextColor());
    // Indentation 2 x 20, icon width 26 and margin 5 add up to 71.
    EXPECT_EQ(texts[0].rect.origin.x, 71);

    const auto images = recording.operationsOf(RecordingContext::Kind::Image);
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images[0].rect, Rect(40, 9, 26, 26));

    const auto fills = recording.operationsOf(RecordingContext::Kind::FillRect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front().color, type == 0 ? qmxThemeBackgroundColor() : qmxThemeBackgroundColorHQ());
    // The hairline is looked for among all fills, as its place in the drawing order is left open;
    // the background, by contrast, must come first.
    bool hairline = false;
    for (const auto& op : fills)
      if (op.rect == Rect(0, 0, 320, 1) && op.color == colorWithQmxRGBStr(qmxThemeGridColorString()) && op.alpha == 0.5)
        hairline = true;
    EXPECT_TRUE(hairline);
  }
}

// Writes down the header's calls.
class HeaderRecorder : public qmxUITableListSectionViewDelegate {
 public:
  std::vector<std::string> log;
  void sectionHeaderView_sectionOpened(qmxUITableListSectionView&, int64_t section) override {
    log.push_back("opened:" + std::to_string(section));
  }
  void sectionHeaderView_sectionClosed(qmxUITableListSectionView&, int64_t section) override {
    log.push_back("closed:" + std::to_string(section));
  }
};

TEST_F(qmxUITableListCellViewTest, HeaderShowsItsNodeAndFlipsOnEveryTap) {
  auto header = qmxUITableListSectionView::initWithFrame(Rect(0, 0, 300, 50), 1);
  ASSERT_NE(header->cellview(), nullptr);
  EXPECT_EQ(header->cellview()->nType(), 1);
  EXPECT_EQ(header->cellview()->frame(), Rect(0, 0, 300, 50));
  // With interaction off, the cell that covers the whole header lets taps through to the header
  // itself.
  EXPECT_FALSE(header->cellview()->isUserInteractionEnabled());
  EXPECT_EQ(header->cellview()->reuseIdentifier(), "qmxtablesection");

  header->setSectionProperty(Dictionary{{"RightRect", ",,12,12"}});
  // The child is needed for the turned arrow below, since an open entry without children keeps it
  // upright.
  auto node = nodeAt(1, {"a|A|1"});
  node->setCellExpand(true);
  auto recorder = std::make_shared<HeaderRecorder>();
  header->setListInfo(node, 3, recorder);
  EXPECT_TRUE(header->opened());
  EXPECT_TRUE(header->cellview()->opened());
  EXPECT_EQ(header->cellview()->titleLabel()->text(), "买入");
  EXPECT_EQ(header->cellview()->rightimageview()->transform(),
            platform::AffineTransform::rotation(std::numbers::pi / 2));

  auto window = show(header);
  tapView(*header);
  tapView(*header);
  tapView(*header);
  // The node was expanded, so the header starts open and the first tap closes it.
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"closed:3", "opened:3", "closed:3"}));
  EXPECT_TRUE(node->cellExpand()) << "the header leaves the node alone";

  // A delegate that went away is skipped.
  recorder.reset();
  // Three taps left the header closed, so this fourth one opens it: the state flips even with no
  // delegate to tell.
  tapView(*header);
  EXPECT_TRUE(header->opened());
}

}  // namespace
