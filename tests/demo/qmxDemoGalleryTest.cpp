// The gallery: its pictures match the reference pictures kept beside this test, every
// entry renders in both skins on both devices with its Chinese text drawn as glyphs, and
// "qmxdemo --gallery DIR" writes every picture and the index.

#include "demo/qmxDemoGallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/PangoTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

// Checks the demo gallery from four sides: pixels against stored pictures, the recorded drawing
// operations, the text of the index page, and a real run of the program. The picture tests share a
// fixture that prepares the gallery in a temporary home before rendering; the index and command
// tests do without it. Tests look up pictures by what fileName() gives for an entry, a skin and a
// device, so that name ties together the reference files, the links in the index and the files the
// program writes. Expected counts and orders are derived from entries(), devices() and kSkins, so
// a new entry is covered by the looping tests without editing them; only the reference comparison
// has its own table of cases.
extern char** environ;

namespace {

const std::string kMainBundle = std::string(QMX_SOURCE_DIR) + "/demo/bundle";
// A reference file has exactly the name fileName() gives its case, so changing the naming scheme
// means renaming these files too.
const std::string kReferences = std::string(QMX_SOURCE_DIR) + "/tests/demo/gallery";

// Tolerance of the comparison with a reference picture. Text is drawn with the packaged
// fonts, so the pictures are stable; what may move between Cairo and Pango versions is
// the anti-aliasing at glyph and corner edges. A pixel counts as differing when one of
// its channels differs by more than kChannelSlack; at most kDifferingShare of the pixels
// may differ, and the mean difference over all channels stays below kMeanSlack.
constexpr int kChannelSlack = 48;
// A tablet picture has 1536 x 2048 = 3,145,728 pixels, so 15,728 of them may differ and 15,729
// fail.
constexpr double kDifferingShare = 0.005;
// This catches a faint shift of the whole picture, which the pixel count misses. If red, green and
// blue are each off by 3 everywhere, no pixel passes kChannelSlack, but the mean over four
// channels is 9 / 4 = 2.25 and the test fails.
constexpr double kMeanSlack = 1.5;

class qmxDemoGalleryTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test renders with a gallery that
  // was not prepared.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(qmxDemoGallery::prepare(home_.path(), kMainBundle, error)) << error;
  }

  // A name that matches no device gives the first device, so the names in the cases have to be
  // spelled exactly as in devices(). The result refers into that list and is not a copy.
  static const qmxDemoGallery::Device& device(const std::string& name) {
    for (const auto& d : qmxDemoGallery::devices())
      if (d.name == name) return d;
    return qmxDemoGallery::devices().front();
  }

  testsupport::TempFolder home_;
};

// Lead bytes 0xE4 to 0xE9 cover U+4000 to U+9FFF; U+4E2D, for example, is E4 B8 AD. Continuation
// bytes stay below 0xC0 and cannot match by accident, and full-width punctuation (lead bytes 0xE3
// and 0xEF) does not count as Chinese. The loop needs unsigned char: where char is signed, 0xE4
// would be negative and never match.
bool hasChinese(const std::string& text) {
  // Every CJK ideograph is three bytes in UTF-8, starting 0xE4 to 0xE9.
  for (unsigned char c : text)
    if (c >= 0xE4 && c <= 0xE9) return true;
  return false;
}

TEST_F(qmxDemoGalleryTest, PicturesMatchTheReferencesWithinTolerance) {
  // A row without a fourth value has the empty state and matches only an entry whose own state is
  // empty.
  struct Case {
    const char* className;
    int skin;
    const char* device;
    const char* state = "";
  };
  // Each row needs a reference picture in kReferences and an entry with the same class name and
  // state. A row lacking either ends the test at once, and the rows after it are not compared.
  const Case cases[] = {
      {"QMXUIBaseView", 0, "phone"},
      {"QMXUIBaseView", 1, "phone"},
      {"QMXUIBaseView", 1, "tablet"},
      {"QMXUIMessageBox", 0, "phone", "type3"},
      {"QMXUIMessageBox", 1, "phone", "type1"},
      {"QMXUIMessageBox", 1, "tablet", "type3"},
      {"QMXUIMessageBox", 0, "tablet", "type0"},
      {"qmxStatusBar", 0, "phone"},
      {"qmxStatusBar", 1, "tablet", "bottom"},
      {"qmxMessageLabel", 1, "phone"},
      {"qmxUIHelperImageView", 0, "phone"},
      {"qmxUILabel", 1, "phone"},
      {"qmxUITextField", 0, "phone", "placeholder"},
      {"qmxUITextField", 1, "tablet", "secure"},
      {"qmxUITextView", 0, "tablet"},
      {"qmxKeyboardView", 0, "phone"},
      {"qmxUIButton", 0, "phone"},
      {"qmxUIButton", 1, "tablet"},
      {"qmxUIButton", 0, "phone", "pressed"},
      {"qmxUIButton", 1, "tablet", "pressed"},
      {"qmxUICheckButton", 0, "phone", "off"},
      {"qmxUICheckButton", 1, "tablet", "off"},
      {"qmxUICheckButton", 1, "phone", "on"},
      {"qmxUICheckButton", 0, "tablet", "on"},
      {"qmxUISwitch", 0, "phone", "off"},
      {"qmxUISwitch", 1, "tablet", "off"},
      {"qmxUISwitch", 1, "phone", "on"},
      {"qmxUISwitch", 0, "tablet", "on"},
      {"qmxGroupRadioView", 0, "phone", "none"},
      {"qmxGroupRadioView", 1, "tablet", "none"},
      {"qmxGroupRadioView", 1, "phone", "chosen"},
      {"qmxGroupRadioView", 0, "tablet", "chosen"},
      {"qmxUIDroplistView", 0, "phone", "closed"},
      {"qmxUIDroplistView", 1, "tablet", "closed"},
      {"qmxUIDroplistView", 1, "phone", "open"},
      {"qmxUIDroplistView", 0, "tablet", "open"},
      {"qmxUIVCBaseView", 0, "phone", "order"},
      {"qmxUIVCBaseView", 1, "phone", "order"},
      {"qmxUIVCBaseView", 0, "tablet", "order"},
      {"qmxUIVCBaseView", 1, "tablet", "order"},
      {"qmxHTTPWebView", 0, "phone"},
      {"qmxHTTPWebView", 1, "tablet"},
      {"qmxUITableListView", 0, "phone", "closed"},
      {"qmxUITableListView", 1, "tablet", "closed"},
      {"qmxUITableListView", 1, "phone", "open"},
      {"qmxUITableListView", 0, "tablet", "open"},
      {"qmxMutilScrollView", 0, "phone"},
      {"qmxMutilScrollView", 1, "phone"},
      {"qmxMutilScrollView", 0, "tablet"},
      {"qmxMutilScrollView", 1, "tablet"},
      {"QMXUIReportGridView", 0, "phone", "quote"},
      {"QMXUIReportGridView", 1, "tablet", "quote"},
      {"QMXUIReportGridView", 1, "phone", "trading"},
      {"QMXUIReportGridView", 0, "tablet", "trading"},
      {"qmxUIDatePicker", 0, "phone"},
      {"qmxUIDatePicker", 1, "phone"},
      {"qmxUIDatePicker", 0, "tablet"},
      {"qmxUIDatePicker", 1, "tablet"},
      {"QMXCMyComboxView", 0, "phone", "open"},
      {"QMXCMyComboxView", 1, "phone", "open"},
      {"QMXCMyComboxView", 0, "tablet", "open"},
      {"QMXCMyComboxView", 1, "tablet", "open"},
      {"QMXToggleSwitch", 0, "phone", "on"},
      {"QMXToggleSwitch", 1, "tablet", "off"},
      {"DralCustomSwitch", 0, "phone", "off"},
      {"DralCustomSwitch", 1, "tablet", "on"},
      {"qmxUISegment", 1, "phone", "left"},
      {"qmxUISegment", 0, "tablet", "right"},
      {"qmxUINewTitleView", 0, "phone"},
      {"qmxUINewTitleView", 1, "tablet"},
      {"qmxToolbarMoreView", 0, "phone", "grid"},
      {"qmxToolbarMoreView", 1, "tablet", "list"},
      {"qmxUINineGridView", 1, "phone", "paged"},
      {"qmxUINineGridView", 0, "tablet", "traderights"},
      {"QMXUIBaseTitleViewOld", 0, "phone", "stock"},
      {"QMXUIBaseTitleViewOld", 1, "tablet", "stock"},
      {"QMXUIBaseTitleViewOld", 1, "phone", "back-search"},
      {"QMXUIBaseTitleViewOld", 0, "phone", "edit-market-settings"},
      {"QMXUIBaseTitleViewOld", 1, "phone", "edit-market-settings"},
      {"QMXUIBaseTitleViewOld", 1, "phone", "logo-badge"},
      {"QMXUIBaseTitleViewOld", 0, "phone", "image-title"},
      {"qmxUIBarButtonItem", 0, "phone", "toolbar"},
      {"qmxUIBarButtonItem", 1, "phone", "traderow"},
      {"qmxUIBarButtonItem", 0, "tablet", "strip"},
      {"qmxUITradeToolBarView", 1, "phone", "order"},
      {"qmxUITradeToolBarView", 0, "tablet", "cancel"},
      {"QMXSegmentView", 0, "phone", "third"},
      {"QMXSegSectionView", 1, "tablet"},
      {"QMXTagView", 0, "phone", "tapped"},
      {"qmxUIFunctionView", 1, "phone", "separators"},
      {"QMXUIToolBarView", 0, "phone"},
      {"QMXUIToolBarView", 1, "phone", "status"},
      {"QMXUIToolBarView", 0, "phone", "held"},
      {"QMXUIToolBarView", 1, "tablet"},
      {"QMXUITabBar", 1, "phone"},
      {"QMXUITabBar", 0, "tablet", "bounce"},
      {"qmxTabView", 0, "phone"},
      {"qmxTabView", 1, "tablet"},
      {"qmxUIProgressView", 1, "phone"},
      {"qmxUIProgressView", 0, "tablet"},
      {"qmxPieView", 0, "phone"},
      {"qmxPieView", 1, "tablet", "selected"},
      {"qmxPieView", 1, "phone", "callouts"},
      {"qmxIdentifyCodeView", 0, "phone"},
      {"qmxIdentifyCodeView", 1, "tablet"},
      {"PavoGuideViewController", 1, "phone", "first"},
      {"PavoGuideViewController", 0, "phone", "last"},
      {"PavoGuideViewController", 1, "tablet", "last"},
      {"QMXUIBaseTitleView", 0, "phone", "layout-stock"},
      {"QMXUIBaseTitleView", 1, "phone", "stock"},
  };
  for (const Case& c : cases) {
    const qmxDemoGallery::Entry* entry = nullptr;
    for (const auto& e : qmxDemoGallery::entries())
      if (e.className == c.className && e.state == c.state) entry = &e;
    // The trace below needs the file name, which needs the entry, so this message has to name the
    // class itself.
    ASSERT_NE(entry, nullptr) << c.className;
    const std::string name = qmxDemoGallery::fileName(*entry, c.skin, device(c.device));
    SCOPED_TRACE(name);
    const auto reference = platform::Image::fromFile(kReferences + "/" + name);
    ASSERT_TRUE(reference);
    const auto picture = qmxDemoGallery::render(*entry, c.skin, device(c.device));
    ASSERT_TRUE(picture);
    // Both sizes must agree before the loops, because the same x and y index both pictures.
    ASSERT_EQ(picture->pixelWidth(), reference->pixelWidth());
    ASSERT_EQ(picture->pixelHeight(), reference->pixelHeight());
    int64_t differing = 0;
    double total = 0;
    for (int y = 0; y < picture->pixelHeight(); ++y) {
      for (int x = 0; x < picture->pixelWidth(); ++x) {
        const auto a = picture->pixelAt(x, y);
        const auto b = reference->pixelAt(x, y);
        // The channels become int before the subtraction, so 10 - 200 is -190 and abs gives 190
        // instead of a wrapped value.
        const int d[] = {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)};
        // The worst channel decides whether the pixel counts as differing, while all four go into
        // the total. Differences of 50, 2, 0 and 0 make one differing pixel and add 52.
        int worst = 0;
        for (int v : d) {
          worst = std::max(worst, v);
          total += v;
        }
        if (worst > kChannelSlack) ++differing;
      }
    }
    // As a double this makes both divisions below floating point; with integers the share of
    // differing pixels would be cut to 0.
    const double pixels = static_cast<double>(picture->pixelWidth()) * picture->pixelHeight();
    EXPECT_LE(differing / pixels, kDifferingShare) << differing << " pixels differ";
    EXPECT_LE(total / (pixels * 4), kMeanSlack);
  }
}

TEST_F(qmxDemoGalleryTest, EveryEntryRendersAndChineseTextDrawsAsGlyphs) {
  ASSERT_FALSE(qmxDemoGallery::entries().empty());
  // Shared by all entries, devices and skins: two combinations with one name would overwrite each
  // other's picture when the gallery is written.
  std::set<std::string> names;
  for (const auto& entry : qmxDemoGallery::entries()) {
    for (const auto& dev : qmxDemoGallery::devices()) {
      for (int skin : qmxDemoGallery::kSkins) {
        const std::string name = qmxDemoGallery::fileName(entry, skin, dev);
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "two entries give the same file";
        int chineseTexts = 0;
        // The scene is drawn into a recording first, because the strings and fonts of the text
        // operations can be examined there and not in finished pixels. The count is read after
        // withScene() returns, so the callback has to have run by then.
        qmxDemoGallery::withScene(entry, skin, dev, [&] {
          platform::RecordingContext recording;
          qmxDemoGallery::draw(recording);
          for (const auto& op : recording.operationsOf(platform::RecordingContext::Kind::Text)) {
            // A character without a glyph would still leave marks in the picture, so the pixel
            // checks below would not notice it.
            EXPECT_EQ(platform::PangoTextMeasurer::missingGlyphs(op.text, op.style.font), 0) << op.text;
            if (hasChinese(op.text)) ++chineseTexts;
          }
        });
        EXPECT_GT(chineseTexts, 0);

        const auto picture = qmxDemoGallery::render(entry, skin, dev);
        ASSERT_TRUE(picture);
        const platform::Rect screen = dev.environment.screenBounds();
        // Bounds are in points and the picture in pixels: a tablet 768 points wide at scale 2
        // gives 1536.
        EXPECT_EQ(picture->pixelWidth(), static_cast<int>(screen.width() * dev.environment.screenScale));
        EXPECT_EQ(picture->pixelHeight(), static_cast<int>(screen.height() * dev.environment.screenScale));
        // Something is drawn everywhere: no transparent pixel, and more than a few colours.
        // Colours are counted only up to the few asked for: a set of every colour of every
        // picture was most of this test's time.
        constexpr size_t kFewColours = 20;
        // A plain vector is enough for the linear search, since it never holds more than 21
        // colours: one is still added at size 20, which is what the check for more than
        // kFewColours needs.
        std::vector<uint32_t> colours;
        int transparent = 0;
        // Every third pixel in both directions is looked at, one in nine. On a 1536 x 2048 picture
        // that is 512 x 683 = 349,696 samples.
        for (int y = 0; y < picture->pixelHeight(); y += 3)
          for (int x = 0; x < picture->pixelWidth(); x += 3) {
            const auto p = picture->pixelAt(x, y);
            if (p.a != 255) ++transparent;
            // Packs the colour as 0xRRGGBB, so 255, 128, 0 becomes 0xFF8000. Alpha is left out
            // because it is checked on its own.
            const uint32_t colour = uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b;
            if (colours.size() <= kFewColours && std::find(colours.begin(), colours.end(), colour) == colours.end())
              colours.push_back(colour);
          }
        EXPECT_EQ(transparent, 0);
        EXPECT_GT(colours.size(), kFewColours);
      }
    }
  }
}

TEST_F(qmxDemoGalleryTest, TabletsAreDrawnAtTheDeviceScaleOfTwoLikePhones) {
  // Text on a tablet picture is as sharp as on a phone one: 768 x 1024 points, 2 pixels each.
  const auto& entry = qmxDemoGallery::entries().front();
  // The sizes below are written out, unlike in the test above, which takes them from the device
  // itself and would follow a wrong scale there.
  const auto picture = qmxDemoGallery::render(entry, 1, device("tablet"));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixelWidth(), 1536);
  EXPECT_EQ(picture->pixelHeight(), 2048);
  EXPECT_EQ(picture->scale(), 2);
}

// The index is an overview: a contents list linking to one section per component; in a
// section the states stand side by side (one column each), the devices one row each, and
// in every cell the two skins next to each other; each small picture links to the full one.
TEST(qmxDemoGalleryIndexTest, IsAnOverviewWithContentsAndEveryPictureInItsComponentsSection) {
  const std::string html = qmxDemoGallery::indexHtml();
  EXPECT_EQ(html.find("<script"), std::string::npos) << "a static page";
  EXPECT_NE(html.find("<style>"), std::string::npos);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);

  // Kept in order of first appearance, because the order of the sections is checked against it; a
  // std::set would sort the names.
  std::vector<std::string> classes;
  for (const auto& e : qmxDemoGallery::entries())
    if (std::find(classes.begin(), classes.end(), e.className) == classes.end()) classes.push_back(e.className);
  const size_t firstSection = html.find("<section");
  ASSERT_NE(firstSection, std::string::npos);
  size_t previous = 0;
  for (size_t i = 0; i < classes.size(); ++i) {
    const std::string& className = classes[i];
    SCOPED_TRACE(className);
    const std::string anchor = "c-" + className;
    const size_t link = html.find("<a href=\"#" + anchor + "\">" + className + "</a>");
    ASSERT_NE(link, std::string::npos);
    EXPECT_LT(link, firstSection) << "the contents come first";
    const std::string sectionTag = "<section id=\"" + anchor + "\">";
    const size_t section = html.find(sectionTag);
    ASSERT_NE(section, std::string::npos);
    // Searching on from behind the opening tag finds a second element with the same id, wherever
    // it stands in the rest of the page.
    EXPECT_EQ(html.find("id=\"" + anchor + "\"", section + sectionTag.size()), std::string::npos) << "one section each";
    EXPECT_GT(section, previous) << "sections in the order of the entries";
    previous = section;
    // A missing closing tag makes the end of the page the limit. The searches below are compared
    // with this limit by ASSERT_LT, which also catches text not found, since npos is the largest
    // size_t.
    const size_t end = std::min(html.find("</section>", section), html.size());

    // The states' columns, in the order of the entries.
    std::vector<std::string> states;
    for (const auto& e : qmxDemoGallery::entries())
      if (e.className == className) states.push_back(e.state.empty() ? "(default)" : e.state);
    // Each search starts at the header found before it, so a header standing too early is missed,
    // and the search ends in a later section or nowhere, at or beyond the limit.
    size_t at = section;
    for (const std::string& state : states) {
      at = html.find("<th>" + state + "</th>", at);
      ASSERT_LT(at, end) << state;
    }
    // Each device's row holds, state by state, skin 0 and then skin 1 of that state.
    for (const auto& dev : qmxDemoGallery::devices()) {
      // Each device's search starts again at the section, so the order of the device rows is not
      // checked.
      size_t row = html.find("<th scope=\"row\">" + dev.name + "</th>", section);
      ASSERT_LT(row, end) << dev.name;
      for (const auto& e : qmxDemoGallery::entries()) {
        if (e.className != className) continue;
        for (int skin : qmxDemoGallery::kSkins) {
          const std::string name = qmxDemoGallery::fileName(e, skin, dev);
          const size_t picture = html.find("<a href=\"" + name + "\"><img class=\"" + dev.name + "\" src=\"" + name + "\"", row);
          ASSERT_LT(picture, end) << name;
          // The next row end is the same from both positions only if no row ends between them,
          // which keeps the picture in this device's row.
          EXPECT_EQ(html.find("</tr>", row), html.find("</tr>", picture)) << name << " in the " << dev.name << " row";
          // The first figure after the last position must also be the last one before this
          // picture. If figures open at 400 and 500 and the picture is at 510, the two searches
          // give 400 and 500, showing that a picture was passed over.
          EXPECT_EQ(html.find("<figure>", row + 1), html.rfind("<figure>", picture)) << name << " next in its row";
          // Moving on to the picture just found is what enforces the order: the next skin or state
          // has to come after it.
          row = picture;
        }
      }
    }
  }
}

TEST(qmxDemoGalleryCommandTest, WritesEveryPictureAndTheIndex) {
#ifndef QMX_DEMO_BINARY
  GTEST_SKIP() << "the demo program is not built";
#else
  testsupport::TempFolder out;
  testsupport::TempFolder tmp;  // the temporary folder the run is given, for its own home
  // Only the path is made here; creating the folder is left to the program.
  const std::string folder = out.file("gallery");
  std::vector<std::string> env;
  // The inherited TMPDIR is dropped before the new one is added, because with two entries of one
  // name it is not certain which the child would read. The equals sign in the prefix keeps
  // variables whose names merely begin with TMPDIR.
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("TMPDIR=")) env.emplace_back(*e);
  env.push_back("TMPDIR=" + tmp.path());
  testsupport::RunningChild child({QMX_DEMO_BINARY, "--gallery", folder}, env);
  // The whole gallery under the sanitizers on a busy machine takes minutes: the limit
  // only stops a hung run.
  const std::optional<int> exitCode = child.finish(testsupport::RunningChild::Clock::now() + std::chrono::seconds(900));
  struct {
    std::string out;
    std::string err;
  } result{child.out(), child.err()};
  // An empty optional is unequal to 0, so a run that gave no exit code fails here as well.
  ASSERT_EQ(exitCode, 0) << result.out << result.err;
  // One line says what was written; the home folder made for the run is gone.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
  // The gallery goes to a different temporary folder, so anything found in this one was left by
  // the run itself.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "left behind in the temporary folder";
  const auto index = platform::FileUtil::readTextFile(folder + "/index.html", 1 << 20);
  ASSERT_TRUE(index);
  // Counted along with the checks, so the number expected in the program's message follows the
  // entries: 10 entries on 2 devices in 2 skins would be 40.
  int pictures = 0;
  for (const auto& entry : qmxDemoGallery::entries()) {
    for (const auto& dev : qmxDemoGallery::devices()) {
      for (int skin : qmxDemoGallery::kSkins) {
        const std::string name = qmxDemoGallery::fileName(entry, skin, dev);
        SCOPED_TRACE(name);
        // Loading the picture asks more than that the file exists: it has to be readable as an
        // image.
        EXPECT_TRUE(platform::Image::fromFile(folder + "/" + name));
        EXPECT_TRUE(platform::contains(*index, "src=\"" + name + "\""));
        ++pictures;
      }
    }
  }
  EXPECT_TRUE(platform::contains(result.out, platform::format("gallery: %d pictures", pictures)));
  // The one name written out by hand. The checks above take theirs from fileName() and would agree
  // with any change to it.
  EXPECT_TRUE(platform::FileUtil::isRegularFile(folder + "/QMXUIBaseView-1-tablet.png"));
#endif
}

}  // namespace
