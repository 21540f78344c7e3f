/*
 * Checks how a requested font name becomes a bold flag, an italic flag and a comma-separated list
 * of fallback families. One table drives a loop that builds each font at size 13 and compares
 * everything derived from its name, while fontName() must still return the name as it was given.
 * The lines after the loop cover the empty name, the default font and the system font factories.
 */
#include "platform/ui/Font.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FontTest, MapsTheSystemsNamesToOurFonts) {
  constexpr const char* kSystem = "Noto Sans CJK SC,DejaVu Sans";
  constexpr const char* kMono = "DejaVu Sans Mono,Noto Sans Mono CJK SC";
  constexpr const char* kSerif = "DejaVu Serif,Noto Serif CJK SC";
  struct Case {
    const char* name;
    bool bold;
    bool italic;
    const char* families;
  };
  // Several names hold a misleading word. "Medium" is not bold but "Semibold" is, "Oblique" counts
  // as italic, "Microsoft Sans Serif" must not land in the serif list, and "Noto Sans Mono CJK SC"
  // must get the mono list despite its "Sans". Unknown names fall back to the system list.
  const Case cases[] = {
      {"HelveticaNeue", false, false, kSystem},
      {"HelveticaNeue-Bold", true, false, kSystem},
      {"helveticaneue-medium", false, false, kSystem},
      {"Helvetica", false, false, kSystem},
      {"Helvetica-BoldOblique", true, true, kSystem},
      {"Arial-BoldMT", true, false, kSystem},
      {"ArialMT", false, false, kSystem},
      {"PingFangSC-Regular", false, false, kSystem},
      {"PingFangSC-Semibold", true, false, kSystem},
      {"STHeitiSC-Light", false, false, kSystem},
      {"STHeitiSC-Medium", false, false, kSystem},
      {"DejaVu Sans", false, false, kSystem},
      {"Microsoft Sans Serif", false, false, kSystem},
      {"Courier", false, false, kMono},
      {"Menlo-Regular", false, false, kMono},
      {"Noto Sans Mono CJK SC", false, false, kMono},
      {"TimesNewRomanPS-BoldMT", true, false, kSerif},
      {"Georgia-Italic", false, true, kSerif},
      {"STSongti-SC-Regular", false, false, kSerif},
      {"NoSuchFont", false, false, kSystem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Font f = Font::named(c.name, 13);
    EXPECT_EQ(f.fontName(), c.name);
    EXPECT_EQ(f.pointSize(), 13);
    EXPECT_EQ(f.isBold(), c.bold);
    EXPECT_EQ(f.isItalic(), c.italic);
    EXPECT_EQ(f.familyList(), c.families);
  }
  EXPECT_EQ(Font::named("", 12), Font::systemFont(12));
  EXPECT_EQ(Font().familyList(), kSystem);
  EXPECT_EQ(Font::systemFont(12).familyList(), Font::systemFamilies());
  EXPECT_TRUE(Font::boldSystemFont(12).isBold());
  EXPECT_EQ(Font::boldSystemFont(12).familyList(), kSystem);
  EXPECT_EQ(Font::systemFont(12).withSize(20).pointSize(), 20);
}

}  // namespace
}  // namespace platform
