/*
 * Checks how a label built from a property string, key=value pairs joined by a bar, gets its
 * frame, text, font, colours and background. The fixture holds a phone environment around each
 * test, and the placement test lays another one over it case by case. Timing matters: setProperty
 * applies or resets most values at once, while a kept colour string or a background image comes in
 * at the next layout, so those tests lay the label out before they look. Drawing is checked
 * through a recording context, not by pixels.
 */
#include "Vantel/forms/qmxUILabel.h"

#include <gtest/gtest.h>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/FileUtil.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecordingContext.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Color;
using platform::Rect;

class qmxUILabelTest : public ::testing::Test {
 protected:
  // As a member it stands before the test body makes a label and until the test ends. Label
  // defaults such as the y of 7 depend on it.
  platform::Environment::Scope phone{platform::Environment{}};
};

platform::Environment tablet() {
  platform::Environment env;
  env.idiom = platform::Idiom::Pad;
  env.screenSize = {768, 1024};
  return env;
}

TEST_F(qmxUILabelTest, PlacesItselfByTheRectStringWithItsDefaults) {
  struct Case {
    const char* why;
    bool pad;
    const char* property;
    double cellWidth, cellHeight;  // < 0: made without a row
    Rect want;
  };
  // Empty parts of rect take the defaults, and 50% of a row 300 wide is 150. The default height is
  // three quarters of the row, so 44 gives 33 and 35 gives 26.25. A row of height 0 falls back to
  // 30, while no row at all leaves the height at 0.
  const Case cases[] = {
      {"text only, phone", false, "text=abc", -1, -1, Rect(10, 7, 90, 0)},
      {"text only, tablet", true, "text=abc", -1, -1, Rect(10, 2, 90, 0)},
      {"a row of 300 by 44", false, "text=abc", 300, 44, Rect(10, 7, 90, 33)},
      {"half the row's width", false, "rect=,,50%,", 300, 44, Rect(10, 7, 150, 33)},
      {"a row of height 0", false, "", 300, 0, Rect(10, 7, 90, 30)},
      {"a height key", false, "height=20", -1, -1, Rect(10, 7, 90, 20)},
      {"a tablet row of 35", true, "", 300, 35, Rect(10, 2, 90, 26.25)},
      {"without a row a share is of nothing", false, "rect=10%,,50%,", -1, -1, Rect(0, 7, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The environment has to be in place before the label is made, because the default rectangle
    // depends on the device.
    platform::Environment::Scope env(c.pad ? tablet() : platform::Environment{});
    auto label = c.cellWidth < 0 ? qmxUILabel::initWithProperty(c.property)
                                 : qmxUILabel::initWithProperty(c.property, c.cellWidth, c.cellHeight);
    EXPECT_EQ(label->frame(), c.want);
  }
  EXPECT_EQ(platform::View::create<qmxUILabel>()->frame(), Rect(10, 7, 90, 0));
}

TEST_F(qmxUILabelTest, AppliesTheKeysAndResetsOnlyWhatItOwns) {
  auto label = qmxUILabel::initWithProperty(
      "tag=1201|lines=3|text=abc|textcolor=255,0,0|textalignment=right|font=20|enabled=0|");
  EXPECT_EQ(label->qmxtagcode(), std::optional<std::string>("1201"));
  EXPECT_EQ(label->numberOfLines(), 3);
  EXPECT_EQ(label->getqmxUIBaseViewValue(), std::optional<std::string>("abc"));
  EXPECT_EQ(label->textColor(), Color(1, 0, 0));
  EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Right);
  EXPECT_EQ(label->font().pointSize(), 20);
  EXPECT_FALSE(label->isEnabled());

  // Insets other than zero go in first, so that the reset by the next call can be seen.
  label->setUIEdgeInsets({1, 2, 3, 4});
  label->setProperty("text=b");
  EXPECT_EQ(label->qmxtagcode(), std::nullopt);
  EXPECT_EQ(label->insets(), (platform::EdgeInsets{}));
  EXPECT_EQ(label->font().pointSize(), g_fDefaultFontSize.load());
  EXPECT_EQ(label->textColor(), qmxThemeTextColorLabel()) << "the theme's colour until the next layout";
  // Lines, alignment and the enabled state keep their values.
  EXPECT_EQ(label->numberOfLines(), 3);
  EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Right);
  EXPECT_FALSE(label->isEnabled());
  // The colour string stays and comes back at the next layout.
  label->setNeedsLayout();
  label->layoutIfNeeded();
  EXPECT_EQ(label->textColor(), Color(1, 0, 0));

  // Text: an absent key clears it, an empty property string leaves it alone.
  label->setProperty("");
  EXPECT_EQ(label->text(), "b");
  // The string is not empty but has no text key, and that is what clears the text here.
  label->setProperty("lines=1");
  EXPECT_EQ(label->text(), "");
  label->setqmxUIBaseViewValue(std::string("value"));
  EXPECT_EQ(label->text(), "value");
}

TEST_F(qmxUILabelTest, ReadsWordsAndNumbersAsTheyStand) {
  struct Case {
    const char* why;
    const char* property;
    platform::TextAlignment alignment;
    double fontSize;  // 0: the default size
    int lines;
    bool adjusts;
  };
  const Case cases[] = {
      {"center in another case stays left", "textalignment=Center", platform::TextAlignment::Left, 0, 1, false},
      {"center", "textalignment=center", platform::TextAlignment::Center, 0, 1, false},
      {"font 0", "font=0", platform::TextAlignment::Left, 0, 1, false},
      {"font of letters", "font=big", platform::TextAlignment::Left, 0, 1, false},
      {"shrinking takes one line", "lines=3|adjustsfontsizetofitwidth=1", platform::TextAlignment::Left, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto label = qmxUILabel::initWithProperty(c.property);
    EXPECT_EQ(label->textAlignment(), c.alignment);
    // Zero, letters and a missing font key all end at the default size, read from the global so
    // that no number is fixed here.
    EXPECT_EQ(label->font().pointSize(), c.fontSize > 0 ? c.fontSize : g_fDefaultFontSize.load());
    EXPECT_EQ(label->font().fontName(), g_nsFontName.get());
    // Shrinking to the width wins over lines: the last row asks for 3 and gets 1.
    EXPECT_EQ(label->numberOfLines(), c.lines);
    EXPECT_EQ(label->adjustsFontSizeToFitWidth(), c.adjusts);
  }
}

TEST_F(qmxUILabelTest, AnImageBackgroundShowsFromTheNextLayout) {
  testsupport::TempAppBundle app;
  const std::string name = "qmxUILabelTestBackground.png";
  ASSERT_TRUE(platform::Image::withColor(Color(0, 0, 1), {2, 2})->writePNG(
      platform::FileUtil::join(app.mainBundle(), name)));
  // The file has just been written, so an earlier lookup of the same name must not be answered
  // from the cache.
  platform::Image::clearNamedCache();
  auto label = qmxUILabel::initWithProperty("backgroundcolor=" + name);
  // Both sides go through the same parser, so the check needs no particular colour for a file
  // name.
  EXPECT_EQ(*label->backgroundColor(), colorWithQmxRGBStr(name)) << "the text read as a colour at first";
  label->layoutIfNeeded();
  ASSERT_TRUE(label->backgroundColor()->isPattern());

  // An RGB string, an empty setter call, a missing image.
  label->setLabelBackgroundColor(std::string("0,255,0"), nullptr);
  label->layoutIfNeeded();
  EXPECT_EQ(*label->backgroundColor(), Color(0, 1, 0));
  label->setLabelBackgroundColor(std::nullopt, nullptr);
  label->layoutIfNeeded();
  EXPECT_EQ(*label->backgroundColor(), Color::clear());
  label->setStrBackgroundColor(std::string("missing.png"));
  // The layout is marked by hand after this setter; the calls of setLabelBackgroundColor above are
  // followed by layoutIfNeeded alone.
  label->setNeedsLayout();
  label->layoutIfNeeded();
  EXPECT_EQ(*label->backgroundColor(), Color::clear());
}

TEST_F(qmxUILabelTest, DrawsTheTextInsideTheInsets) {
  auto label = qmxUILabel::initWithProperty("text=abc|rect=0,0,200,40|lines=0");
  // Set after the property string, because applying a string puts the insets back to zero.
  label->setUIEdgeInsets({10, 20, 5, 30});
  platform::RecordingContext context;
  label->drawRect(context, label->bounds());
  const auto texts = context.operationsOf(platform::RecordingContext::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  // The insets are top 10, left 20, bottom 5 and right 30, so the text starts at x 20 and is 200 -
  // 20 - 30 = 150 wide. Vertically it only has to stay between 10 and 40 - 5 = 35, since its
  // height depends on the font.
  EXPECT_EQ(texts[0].rect.minX(), 20);
  EXPECT_EQ(texts[0].rect.width(), 150);
  EXPECT_GE(texts[0].rect.minY(), 10);
  EXPECT_LE(texts[0].rect.maxY(), 35);
}

}  // namespace
