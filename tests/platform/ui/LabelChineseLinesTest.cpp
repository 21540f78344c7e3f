#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/PangoTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewRenderer.h"

namespace platform {
namespace {

// Chinese glyphs stand taller than Latin ones: a label of a few lines must give each
// line the height of the text it shows, or the last line is dropped.
TEST(LabelChineseLinesTest, EveryAllowedLineOfChineseTextIsShown) {
  TextMeasurer::Scope measurer(std::make_shared<PangoTextMeasurer>());
  const std::string text = "正在连接行情服务器，首次登录需要较长时间，请稍候...";
  const Font font = Font::named("HelveticaNeue", 12);
  const double line = TextMeasurer::current()->sizeOfLine(text, font).height;
  for (int lines : {1, 2}) {
    SCOPED_TRACE(lines);
    auto label = View::create<Label>(Rect(0, 0, 240, line * 2));
    label->setFont(font);
    label->setNumberOfLines(lines);
    label->setText(text);
    RecordingContext context;
    drawViewTree(*label, context);
    const auto texts = context.operationsOf(RecordingContext::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // All the lines, each about as high as the text's own line.
    EXPECT_GT(texts[0].rect.height(), line * (lines - 0.5));
    EXPECT_LE(texts[0].rect.height(), line * lines);
  }
}

}  // namespace
}  // namespace platform
