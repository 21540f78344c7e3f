/*
 * Checks a header that wraps a row of segments and passes their taps on to its own delegate. The
 * segments exist from the first non-empty frame on; settings made earlier wait in the header until
 * that build. Taps enter through a window and must come out with the header, not the inner segment
 * view, as sender. Colours follow the skin and are taken up in a layout pass, so the colour checks
 * force one after each change.
 */
#include "Vantel/widgets/QMXSegSectionView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/Vantel/widgets/SegmentWidgetFixture.h"

namespace {

using platform::Color;
using platform::Rect;

// Keeps the sender's address for comparison only; it is not followed, so the recorder need not own
// the view.
class Reports : public qmxSegmentViewDelegate {
 public:
  std::vector<std::pair<platform::View*, int64_t>> heard;
  void qmxSegmentView_didSelectAtIndex(platform::View& sender, int64_t index) override {
    heard.emplace_back(&sender, index);
  }
};

class QMXSegSectionViewTest : public segmenttest::SegmentWidgetFixture {
 protected:
  // The tests hold the delegate here, so it lives as long as the header needs it.
  std::shared_ptr<Reports> host = std::make_shared<Reports>();
};

TEST_F(QMXSegSectionViewTest, ANonEmptyFrameBuildsTheSegmentsAtOnceWithTheFirstSelected) {
  auto header = QMXSegSectionView::initWithFrame(Rect(0, 0, 300, 36), {"持仓", "委托", "成交"}, host);
  auto segments = header->segControl();
  ASSERT_NE(segments, nullptr);
  EXPECT_EQ(segments->frame(), Rect(0, 0, 300, 36));
  ASSERT_EQ(segments->btnArray().size(), 3u);
  EXPECT_TRUE(segments->btnArray()[0]->isSelected());
  // Three segments share 300 points, so the first spans 0 to 100 and has its middle at 50.
  EXPECT_EQ(segments->selView()->frame().midX(), 50) << "the indicator lies under the first segment";
  EXPECT_EQ(segments->layer().borderWidth(), 0.5);
  EXPECT_EQ(segments->backgroundColor(), Color::clear());
  EXPECT_EQ(header->getCurrentIndex(), 0);
  EXPECT_TRUE(host->heard.empty()) << "nothing is reported before a tap";
}

TEST_F(QMXSegSectionViewTest, TapsReachTheHostWithTheHeaderAsSender) {
  auto header = QMXSegSectionView::initWithFrame(Rect(0, 0, 300, 36), {"a", "b", "c"}, host);
  show(header);
  tapView(*header->segControl()->btnArray()[1]);
  // A tap on the segment already selected is reported again, hence two equal entries.
  tapView(*header->segControl()->btnArray()[1]);
  const std::vector<std::pair<platform::View*, int64_t>> want{{header.get(), 1}, {header.get(), 1}};
  EXPECT_EQ(host->heard, want);

  // A report that names another segment view is not the header's to pass on.
  auto stranger = QMXSegmentView::initWithFrame(Rect(0, 0, 100, 30), {"x"});
  // Calls the header's own delegate method with a foreign sender, which it must compare with its
  // segments before passing a report on.
  header->qmxSegmentView_didSelectAtIndex(*stranger, 0);
  EXPECT_EQ(host->heard.size(), 2u);

  header->setCurrentSelect(2);
  EXPECT_EQ(header->getCurrentIndex(), 2);
  EXPECT_EQ(host->heard.size(), 2u) << "a selection from code tells nobody";

  // Nothing selected: every segment off, no current button, and the index reads back.
  for (const int64_t none : {int64_t{-1}, int64_t{-3}}) {
    SCOPED_TRACE(none);
    // A negative index is kept as given, so -3 reads back as -3 and not as -1.
    header->setCurrentSelect(none);
    EXPECT_EQ(header->getCurrentIndex(), none);
    EXPECT_EQ(header->GetCurrentSelBtn(), nullptr);
    for (const auto& b : header->segControl()->btnArray()) EXPECT_FALSE(b->isSelected());
  }
  EXPECT_EQ(host->heard.size(), 2u);
}

TEST_F(QMXSegSectionViewTest, BeforeTheFirstFrameSettingsAreKeptForTheBuild) {
  auto early = std::make_shared<Reports>();
  auto header = QMXSegSectionView::initWithFrame(Rect(), {"a", "b"}, host);
  EXPECT_EQ(header->segControl(), nullptr);
  // With no segments yet, the index reads -1 and there is no current button.
  EXPECT_EQ(header->getCurrentIndex(), -1);
  EXPECT_EQ(header->GetCurrentSelBtn(), nullptr);
  header->setQmxDelegate(early);
  header->setBSepLine(true);
  header->SetSegmentViewItems({"x", "y", "z"});
  // The first frame with a size triggers the build, which must use what was set since
  // construction: three items instead of two, the separator lines and the early delegate.
  header->setFrame(Rect(0, 0, 300, 30));

  ASSERT_NE(header->segControl(), nullptr);
  EXPECT_EQ(header->qmxDelegate(), early) << "the delegate set before the build stays";
  ASSERT_EQ(header->segControl()->btnArray().size(), 3u);
  EXPECT_TRUE(header->segControl()->bSepLine());
  for (const auto& b : header->segControl()->btnArray()) EXPECT_EQ(b->layer().borderWidth(), 0.5);
  EXPECT_TRUE(header->segControl()->btnArray()[0]->isSelected());

  show(header);
  tapView(*header->segControl()->btnArray()[2]);
  EXPECT_EQ(early->heard, (std::vector<std::pair<platform::View*, int64_t>>{{header.get(), 2}}));
  EXPECT_TRUE(host->heard.empty());
}

TEST_F(QMXSegSectionViewTest, WithoutAnEarlierDelegateTheBuildTakesTheOneGivenAtConstruction) {
  auto header = QMXSegSectionView::initWithFrame(Rect(), {"a"}, host);
  header->setFrame(Rect(0, 0, 100, 30));
  EXPECT_EQ(header->qmxDelegate(), host);
  auto later = std::make_shared<Reports>();
  header->setQmxDelegate(later);
  header->setFrame(Rect(0, 0, 200, 30));
  // A later frame must not bring back the delegate from construction; that one serves the first
  // build alone, and only when none was set.
  EXPECT_EQ(header->qmxDelegate(), later);
  EXPECT_EQ(header->segControl()->btnArray()[0]->frame().width(), 100) << "a resize keeps the segments";
}

TEST_F(QMXSegSectionViewTest, EachSkinsSectionColoursAfterALayoutPass) {
  struct Case {
    int skin;
    uint32_t back, backSel, text, textSel, border;
  };
  // The colours are written as 0xRRGGBB.
  const Case cases[] = {
      {0, 0x292929, 0x3C3C3C, 0xDCDCDC, 0xDCDCDC, 0x2B2B2B},
      {1, 0xF1F1F1, 0xF5F5F5, 0x292929, 0x008CDC, 0xCCCCCC},
  };
  auto header = QMXSegSectionView::initWithFrame(Rect(0, 0, 200, 30), {"a", "b"}, host);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    g_nSkinType = c.skin;
    // Changing the skin number alone does not recolour the header; the layout pass reads it.
    header->setNeedsLayout();
    header->layoutIfNeeded();
    const auto& s = *header->segControl();
    EXPECT_EQ(rgb(s.color()), c.back);
    EXPECT_EQ(rgb(s.selectedColor()), c.backSel);
    EXPECT_EQ(rgb(s.textColor()), c.text);
    EXPECT_EQ(rgb(s.selTextolor()), c.textSel);
    EXPECT_EQ(rgb(s.borderColor()), c.border);
    EXPECT_EQ(rgb(s.btnArray()[1]->backgroundColor()), c.back);
    EXPECT_EQ(rgb(s.btnArray()[1]->titleColorForState(platform::ControlState::Normal)), c.text);
  }
  // A border colour set by hand must outlast the layout pass, which would otherwise put back skin
  // 1's 0xCCCCCC.
  header->setPBordColor(Color::red());
  header->setNeedsLayout();
  header->layoutIfNeeded();
  EXPECT_EQ(header->segControl()->borderColor(), Color::red());
}

}  // namespace
