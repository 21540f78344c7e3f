#include "platform/ui/Font.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FontTest, MapsTheSystemsNamesToOurFonts) {
  struct Case {
    const char* name;
    bool bold;
    const char* firstFamily;
  };
  const Case cases[] = {
      {"HelveticaNeue", false, "DejaVu Sans,"},
      {"HelveticaNeue-Bold", true, "DejaVu Sans,"},
      {"Helvetica", false, "DejaVu Sans,"},
      {"Arial-BoldMT", true, "DejaVu Sans,"},
      {"STHeitiSC-Light", false, "WenQuanYi Micro Hei,"},
      {"STHeitiSC-Medium", false, "WenQuanYi Micro Hei,"},
      {"Courier", false, "DejaVu Sans Mono,"},
      {"TimesNewRomanPS-BoldMT", true, "DejaVu Serif,"},
      {"NoSuchFont", false, "DejaVu Sans,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Font f = Font::named(c.name, 13);
    EXPECT_EQ(f.fontName(), c.name);
    EXPECT_EQ(f.pointSize(), 13);
    EXPECT_EQ(f.isBold(), c.bold);
    EXPECT_EQ(f.familyList().rfind(c.firstFamily, 0), 0u) << f.familyList();
  }
  EXPECT_EQ(Font::named("", 12), Font::systemFont(12));
  EXPECT_TRUE(Font::boldSystemFont(12).isBold());
  EXPECT_EQ(Font::systemFont(12).withSize(20).pointSize(), 20);
}

}  // namespace
}  // namespace platform
