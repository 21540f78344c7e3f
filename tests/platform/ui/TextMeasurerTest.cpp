/*
 * Checks that Pango measures text by default, that fonts and views use whichever measurer is
 * installed, and that leaving a Scope brings back the one before it.
 */
#include "platform/ui/TextMeasurer.h"

#include <gtest/gtest.h>

#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/PangoTextMeasurer.h"

namespace platform {
namespace {

TEST(TextMeasurerTest, PangoByDefaultAndScopedInstallsRestore) {
  EXPECT_NE(dynamic_cast<const PangoTextMeasurer*>(TextMeasurer::current().get()), nullptr);
  {
    TextMeasurer::Scope scope(std::make_shared<FixedTextMeasurer>());
    EXPECT_EQ(Font::systemFont(10).lineHeight(), 12) << "fonts measure through the installed measurer";
    TextMeasurer::install(nullptr);
    EXPECT_NE(dynamic_cast<const PangoTextMeasurer*>(TextMeasurer::current().get()), nullptr)
        << "installing nothing puts Pango back";
    // Still installed when the scope ends, so the restore must also undo this one.
    TextMeasurer::install(std::make_shared<FixedTextMeasurer>(1, 1));
  }
  EXPECT_NE(dynamic_cast<const PangoTextMeasurer*>(TextMeasurer::current().get()), nullptr);
}

}  // namespace
}  // namespace platform
