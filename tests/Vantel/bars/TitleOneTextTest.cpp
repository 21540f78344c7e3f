// A title bar shows one title text at a time: the stock's two lines or the one-line title,
// never the one under the other, whatever order the screen gives the title and the stock
// in, on the type-bit bar and the configured bar, on a phone and a tablet. What is drawn
// is read from the drawing itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/bars/QMXUIBaseTitleView.h"
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/Vantel/bars/TitleBarFixture.h"

namespace {

using platform::Rect;
using platform::View;
using Bar = QMXUIBaseTitleViewOld;
using Texts = std::vector<std::string>;

class TitleOneTextTest : public barstest::TitleBarFixture {
 protected:
  // Every text the bar draws, sorted.
  static Texts drawnTexts(Bar& bar) {
    platform::RecordingContext recording;
    platform::drawViewTree(bar, recording);
    Texts texts = recording.texts();
    std::sort(texts.begin(), texts.end());
    return texts;
  }
};

// The calls a screen makes, in the order of a case.
using Call = std::function<void(Bar&)>;
const Call title = [](Bar& b) { b.setTitle("行情"); };
const Call twoLines = [](Bar& b) { b.setTitle("深证\\r\\n成指"); };
const Call stock = [](Bar& b) { b.setCurrentStockInfo("000106", std::string("SZ.海峰银行")); };
const Call relayout = [](Bar& b) { b.setFrame(b.frame()); };

TEST_F(TitleOneTextTest, TheTitleAndTheStockLinesNeverLieOverEachOther) {
  struct Case {
    const char* why;
    bool pad;
    // Type bits; with a layout string the bar is the configured one.
    int type;
    const char* layout;
    std::vector<Call> calls;
    Texts drawn;
  };
  const Texts stockLines = {"000106", "海峰银行"};
  const Case cases[] = {
      {"stock title: a title before the stock", false, 0x2000, "", {title, stock}, stockLines},
      {"stock title: a title after the stock", false, 0x2000, "", {stock, title}, stockLines},
      {"stock title: a title after the stock, laid out again", false, 0x2000, "", {stock, title, relayout}, stockLines},
      {"stock title: a title and no stock", false, 0x2000, "", {title}, {"行情"}},
      {"stock title: two lines after the stock", false, 0x2000, "", {stock, twoLines}, {"成指", "深证"}},
      {"plain title: two lines, then one", false, 0x0001, "", {twoLines, title}, {"行情"}},
      {"plain title: one line, then two", false, 0x0001, "", {title, twoLines}, {"成指", "深证"}},
      {"configured stock form: a title before the stock", false, 0, "09|09|1|09|09", {title, stock}, stockLines},
      {"configured stock form: a title after the stock", false, 0, "09|09|1|09|09", {stock, title}, {"行情"}},
      {"configured stock form: a title and no stock", false, 0, "09|09|1|09|09", {title}, {"行情"}},
      {"configured stock form: stock, title, stock", false, 0, "09|09|1|09|09", {stock, title, stock}, stockLines},
      {"configured one-line form: a title before the stock", false, 0, "09|09|0|09|09", {title, stock}, stockLines},
      {"configured one-line form: a title after the stock", false, 0, "09|09|0|09|09", {stock, title}, {"行情"}},
      {"tablet stock title: a title before the stock", true, 0x2000, "", {title, stock}, {"海峰银行 000106"}},
      {"tablet stock title: a title after the stock", true, 0x2000, "", {stock, title}, {"行情"}},
      {"tablet configured bar: a title after the stock", true, 0x2000, "09|09|1|09|09", {stock, title}, {"行情"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Environment::Scope device(testsupport::device(c.pad));
    const Rect frame(0, 0, c.pad ? 768 : 320, 64);
    std::shared_ptr<Bar> b;
    if (*c.layout) {
      auto configured = QMXUIBaseTitleView::initWithFrame(Rect(), c.type);
      configured->setNsType(c.layout);
      b = configured;
    } else {
      b = Bar::initWithFrame(Rect(), c.type);
    }
    b->setPDelegate(owner);
    window->addSubview(b);
    b->setFrame(frame);
    for (const Call& call : c.calls) call(*b);
    EXPECT_EQ(drawnTexts(*b), c.drawn);
    b->removeFromSuperview();
  }
}

}  // namespace
