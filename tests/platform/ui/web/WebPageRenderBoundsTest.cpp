// What a hostile page may not do to the app through its pictures, its text and its drawing:
// hold the main loop or grow the process without bound. Every page here runs under the
// engine's default bounds and ends loaded (or halted) and drawn; what the bounds refuse is
// told to the page as a failed load of that resource.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/GifImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/PangoTextMeasurer.h"
#include "platform/ui/PictureContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebPage.h"
#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPictureDecoder.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ManualClock.h"
#include "tests/support/PngBytes.h"
#include "tests/support/ProcessPeak.h"
#include "tests/support/SanitizerScale.h"

namespace platform {
namespace {

using testsupport::LoopbackHttpServer;

std::string repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// ------------------------------------------------------------------ crafted pictures

using testsupport::be32;
std::string chunk(const std::string& type, const std::string& data) { return testsupport::pngChunk(type, data); }
std::string deflated(const std::string& raw, int level = 1) { return testsupport::deflated(raw, level); }

// A PNG whose header says what is asked; its picture data is `idat` as it stands.
std::string png(uint32_t width, uint32_t height, int depth, int colour, bool interlaced, const std::string& idat) {
  return testsupport::kPngSignature + testsupport::pngHeader(width, height, depth, colour, interlaced) +
         chunk("IDAT", idat) + chunk("IEND", "");
}

// A whole grey PNG of that size (8 bits, not interlaced): each row a filter byte and zeros.
std::string greyPng(uint32_t side) {
  return png(side, side, 8, 0, false, deflated(std::string(static_cast<size_t>(side) * (side + 1), '\0')));
}

// One blue pixel with `pairs` compressed text chunks of each kind (zTXt, iTXt) before its
// image data, each almost 8 MB once inflated.
std::string pixelWithText(int pairs) {
  const std::string text = deflated(std::string(7'900'000, 'x'), 9);
  const std::string both = chunk("zTXt", std::string("T\0\0", 3) + text) + chunk("iTXt", std::string("T\0\1\0\0\0", 6) + text);
  std::string file = png(1, 1, 8, 2, false, deflated(std::string("\0\0\0\xff", 4)));
  const size_t idat = file.find("IDAT") - 4;
  return file.substr(0, idat) + repeat(both, static_cast<size_t>(pairs)) + file.substr(idat);
}

// One pixel whose image data goes on for a megabyte past its one row.
std::string pixelWithLongData() {
  return png(1, 1, 8, 2, false, deflated(std::string("\0\0\0\xff", 4)) + std::string(1 << 20, '\0'));
}

size_t statusBytes(const char* field) { return testsupport::processStatusBytes(field); }
void resetPeak() { testsupport::resetPeakResident(); }

// A GIF whose logical screen claims the size, with no picture after it.
std::string gifClaiming(uint16_t width, uint16_t height) {
  std::string gif = "GIF89a";
  gif += static_cast<char>(width & 0xff);
  gif += static_cast<char>(width >> 8);
  gif += static_cast<char>(height & 0xff);
  gif += static_cast<char>(height >> 8);
  gif += std::string("\0\0\0", 3);
  return gif + ";";
}

std::string smallGif() {
  const Data data = GifImage::encode({{Image::withColor(Color::rgba(1, 0, 0), {3, 2}), 0}});
  return std::string(data.begin(), data.end());
}

// ------------------------------------------------------------------ a watched page

struct Watched {
  std::shared_ptr<WebPage> page;
  bool finished = false;
  bool failed = false;
  std::string failure;
  int resourceFailures = 0;
  std::string lastFailure;
  int contentChanges = 0;
  bool ended() const { return finished || failed; }
};

std::unique_ptr<Watched> watch(std::shared_ptr<WebPage> page) {
  auto watched = std::make_unique<Watched>();
  Watched* w = watched.get();
  w->page = std::move(page);
  w->page->onLoadFinish = [w] { w->finished = true; };
  w->page->onLoadFail = [w](const WebError& error) {
    w->failed = true;
    w->failure = error.message;
  };
  w->page->onResourceFail = [w](const WebPage::Resource&, const WebError& error) {
    ++w->resourceFailures;
    w->lastFailure = error.message;
  };
  w->page->onContentChanged = [w] { ++w->contentChanges; };
  return watched;
}

bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(Clock::shared().after(60), done); }

// Draws the page as a host draws frames: again while a drawing says the rest is still to
// come, each drawing returning to the main loop. True once one drawing was whole.
bool drawInFrames(Watched& w, RecordingContext& context, const Rect& rect, int frames = 20) {
  for (int i = 0; i < frames; ++i) {
    context.clear();
    const int changesBefore = w.contentChanges;
    if (w.page->draw(context, rect)) return true;
    // A drawing cut short asks for the next one.
    EXPECT_TRUE(waitFor([&] { return w.contentChanges > changesBefore; }));
  }
  return false;
}

class WebPageRenderBoundsTest : public testing::Test {
 protected:
  // The engine's defaults, not the loose bounds every other test starts with.
  void SetUp() override {
    ASSERT_TRUE(WebEngine::configure(WebEngineOptions{}));
    ASSERT_NE(server_.port(), 0);
  }
  void TearDown() override { WebEngine::configure({}); }

  // What every path answers, but those given their own file.
  void serve(std::string file, std::map<std::string, std::string> byPath = {}) {
    const std::lock_guard lock(fileMutex_);
    file_ = std::move(file);
    byPath_ = std::move(byPath);
  }

  TextMeasurer::Scope measurer_{std::make_shared<PangoTextMeasurer>()};
  std::mutex fileMutex_;
  std::string file_;
  std::map<std::string, std::string> byPath_;
  LoopbackHttpServer server_{[this](const LoopbackHttpServer::Request& request) {
    LoopbackHttpServer::Response response;
    const std::lock_guard lock(fileMutex_);
    const auto it = byPath_.find(request.target);
    response.body = it != byPath_.end() ? it->second : file_;
    return response;
  }};
};

// ------------------------------------------------------------------ pictures

TEST_F(WebPageRenderBoundsTest, PicturesAreCheckedByTheirHeaderBeforeTheyAreDecoded) {
  const WebEngineOptions defaults;
  const uint64_t grey = uint64_t{2900} * 2900;
  struct Case {
    const char* why;
    std::string file;
    int count;
    int shown;    // of them, the ones decoded and shown
    int refused;  // the ones refused by the bounds: failed loads (the others load)
    size_t peakBytes = 0;  // the most the process may grow by meanwhile; 0: not measured
  };
  const int fit = static_cast<int>(std::min<uint64_t>(20, defaults.imagePagePixels / grey));
  const Case kCases[] = {
      {"ten tiny PNGs whose header claims 8192 x 8192", png(8192, 8192, 8, 6, false, deflated("tiny")), 10, 0, 10},
      {"four 16-bit interlaced PNGs, each within the pixels only at 8 bits",
       png(3000, 3000, 16, 6, true, deflated(std::string(64, '\0'))), 4, 0, 4},
      {"twenty whole pictures, together past the page's pixels", greyPng(2900), 20, fit, 20 - fit},
      {"a GIF whose screen claims 65535 x 65535", gifClaiming(65535, 65535), 3, 0, 3},
      {"small pictures", png(2, 2, 8, 0, false, deflated(std::string(6, '\0'))), 5, 5, 0},
      {"small GIFs: checked, loaded, but pages show PNG pictures only", smallGif(), 2, 0, 0},
      {"a header that is no valid one: no picture, but no refusal either", png(2, 2, 3, 0, false, deflated("x")), 2, 0,
       0},
      // 990 chunks, as many as a reader would keep, each under what it would inflate: 7.8 GB
      // a picture, were they inflated and kept. The process grows by what was fetched and
      // served (a few copies of 7.6 MB a picture while under way), within a page's budget.
      {"three pixels with 990 compressed text chunks of almost 8 MB each once inflated", pixelWithText(495), 3, 3, 0,
       defaults.scriptMemoryBytes},
      {"pixels whose image data runs a megabyte past their row: not pictures", pixelWithLongData(), 3, 0, 0},
  };
  ASSERT_GT(fit, 0);
  ASSERT_LT(fit, 20);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    serve(c.file);
    const size_t before = statusBytes("VmRSS:");
    resetPeak();
    auto w = watch(WebPage::create());
    std::string html = "<script>var loaded = 0, failed = 0;</script>";
    for (int i = 0; i < c.count; ++i) {
      html += "<img id=i" + std::to_string(i) + " src='/p" + std::to_string(i) +
              ".png' onload='loaded++' onerror='failed++'>";
    }
    w->page->loadHTMLString(html, server_.url("/"));
    ASSERT_TRUE(waitFor([&] { return w->ended(); }));
    EXPECT_TRUE(w->finished);
    if (c.peakBytes != 0) {
      EXPECT_LT(statusBytes("VmHWM:"), before + c.peakBytes);
    }
    int shown = 0;
    for (int i = 0; i < c.count; ++i) shown += w->page->imageFor("i" + std::to_string(i)) != nullptr;
    EXPECT_EQ(shown, c.shown);
    // Refused pictures are failed loads, to the page (its error events) and to the host.
    EXPECT_EQ(w->page->evaluateScript("loaded"), std::to_string(c.count - c.refused));
    EXPECT_EQ(w->page->evaluateScript("failed"), std::to_string(c.refused));
    EXPECT_EQ(w->resourceFailures, c.refused) << w->lastFailure;
    // The whole page, large pictures one under another.
    RecordingContext context;
    ASSERT_TRUE(drawInFrames(*w, context, Rect(0, 0, 320, 100'000)));
    EXPECT_EQ(static_cast<int>(context.operationsOf(RecordingContext::Kind::Image).size()), c.shown);
  }
}

TEST_F(WebPageRenderBoundsTest, PicturesOfAPageClosedWhileTheyDecodeAreDropped) {
  const std::string small = png(2, 2, 8, 0, false, deflated(std::string(6, '\0')));
  serve(greyPng(2900), {{"/small.png", small}, {"/other.png", small}});
  bool finished = false;
  {
    auto page = WebPage::create();
    int resources = 0;
    page->onLoadFinish = [&finished] { finished = true; };
    page->onResourceFinish = [&resources](const WebPage::Resource&) { ++resources; };
    page->loadHTMLString("<img src='/small.png'><img src='/p1.png'><img src='/p2.png'>", server_.url("/"));
    // Closed as soon as one picture is shown: the large ones are on their way or decoding.
    ASSERT_TRUE(waitFor([&] { return resources >= 1; }));
  }
  // Pictures decode one after another: once another page's is shown, every picture the
  // closed page had handed over is decoded and was handed back to nobody.
  auto other = watch(WebPage::create());
  other->page->loadHTMLString("<img id=i src='/other.png'>", server_.url("/"));
  ASSERT_TRUE(waitFor([&] { return other->ended(); }));
  EXPECT_TRUE(other->finished);
  EXPECT_NE(other->page->imageFor("i"), nullptr);
  EXPECT_FALSE(finished);
}

// While a foreign page's pictures decode, the app's own page loads and shows its picture.
TEST_F(WebPageRenderBoundsTest, TheAppsOwnPicturesNeverWaitBehindAForeignPagesDecoding) {
  const std::string small = png(16, 16, 8, 0, false, deflated(std::string(16 * 17, '\0')));
  serve(small, {{"/text.png", pixelWithText(20)}});
  // A picture of another foreign page holds the foreign pages' decoding until released.
  struct Gate {
    std::promise<void> promise;
    bool opened = false;
    void open() {
      if (!std::exchange(opened, true)) promise.set_value();
    }
    ~Gate() { open(); }
  } gate;
  auto busyPage = std::make_shared<int>(0);
  WebPictureDecoder::forPages(false).add(busyPage, [held = gate.promise.get_future().share()] { held.wait(); });

  auto foreign = watch(WebPage::create());
  foreign->page->loadHTMLString("<img id=a src='/text.png'><img id=b src='/small.png'>", server_.url("/"));
  auto own = watch(WebPage::create());
  own->page->documentHasPowers = [](const WebPage::DocumentSource&) { return true; };
  own->page->loadHTMLString("<img id=i src='/own.png'>", server_.url("/"));
  ASSERT_TRUE(waitFor([&] { return own->ended(); }));
  EXPECT_TRUE(own->finished);
  EXPECT_TRUE(own->page->hasPowers());
  EXPECT_NE(own->page->imageFor("i"), nullptr);
  EXPECT_FALSE(foreign->ended()) << "its pictures wait behind the busy one";
  EXPECT_EQ(foreign->page->imageFor("b"), nullptr);
  gate.open();
  ASSERT_TRUE(waitFor([&] { return foreign->ended(); }));
  EXPECT_TRUE(foreign->finished);
  EXPECT_NE(foreign->page->imageFor("a"), nullptr);
  EXPECT_NE(foreign->page->imageFor("b"), nullptr);
}

// ------------------------------------------------------------------ text

// A measurer that notes the longest text any call was handed.
class ShapingProbe : public FixedTextMeasurer {
 public:
  Size sizeOfLine(std::string_view text, const Font& font) const override {
    longest = std::max(longest, text.size());
    return FixedTextMeasurer::sizeOfLine(text, font);
  }
  mutable size_t longest = 0;
};

// The most combining marks on one character of the text (U+0300..U+036F here).
size_t mostMarks(const std::string& text) {
  size_t most = 0;
  size_t run = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const bool mark = (b0 == 0xCC && b1 >= 0x80) || (b0 == 0xCD && b1 <= 0xAF);
    if (mark) {
      most = std::max(most, ++run);
      ++i;
    } else if ((b0 & 0xC0) != 0x80) {
      run = 0;
    }
  }
  return most;
}

const std::string kAcute = "\xCC\x81";
const std::string kAlef = "\xD7\x90";

struct LongText {
  const char* why;
  std::string html;
};

const std::vector<LongText>& longTexts() {
  static const std::vector<LongText> kTexts = {
      {"one letter and a million combining marks", "<p>a" + repeat(kAcute, 1'000'000) + "</p>"},
      {"a million characters of right-to-left and left-to-right text in one word",
       "<p>" + repeat("ab" + kAlef + kAlef, 250'000) + "</p>"},
      {"a million characters of both directions on one line",
       "<p style='white-space:nowrap'>" + repeat("ab " + kAlef + kAlef + " ", 166'667) + "</p>"},
  };
  return kTexts;
}

TEST_F(WebPageRenderBoundsTest, NoCallToShapingIsHandedMoreThanABoundedRun) {
  const WebEngineOptions defaults;
  auto probe = std::make_shared<ShapingProbe>();
  const TextMeasurer::Scope measurer(probe);
  for (const LongText& text : longTexts()) {
    SCOPED_TRACE(text.why);
    probe->longest = 0;
    WebPageLayout layout;
    WebEngineOptions options;
    options.layoutMilliseconds = 0;  // the cut is what is checked, not the time
    options.drawMilliseconds = 0;
    layout.setOptions(options);
    RecordingContext context;
    const auto document = WebDocument::parse(text.html);
    ASSERT_TRUE(layout.draw(*document, context, Rect(0, 0, 320, 4000)));
    EXPECT_FALSE(layout.halted());
    EXPECT_LE(probe->longest, defaults.layoutMaxShapedBytes);
    std::string drawn;
    for (const auto& op : context.operationsOf(RecordingContext::Kind::Text)) {
      EXPECT_LE(op.text.size(), defaults.layoutMaxShapedBytes);
      drawn += op.text;
    }
    EXPECT_FALSE(drawn.empty());
    EXPECT_LE(mostMarks(drawn), defaults.layoutMaxCombiningMarks);
  }
  // An ordinary base keeps its marks.
  WebPageLayout layout;
  RecordingContext context;
  layout.draw(*WebDocument::parse("<p>e" + kAcute + kAcute + "</p>"), context, Rect(0, 0, 320, 100));
  ASSERT_EQ(context.texts().size(), 1u);
  EXPECT_EQ(context.texts()[0], "e" + kAcute + kAcute);
}

TEST_F(WebPageRenderBoundsTest, LongTextsEndLaidOutOrHaltedAndDrawn) {
  for (const LongText& text : longTexts()) {
    SCOPED_TRACE(text.why);
    auto w = watch(WebPage::create());
    w->page->loadHTMLString(text.html);
    ASSERT_TRUE(waitFor([&] { return w->ended(); }));
    const Size size = w->page->contentSize(320);
    RecordingContext context;
    const bool drawn = drawInFrames(*w, context, Rect(0, 0, 320, 2000));
    // Past the layout's bound the page is halted and unloaded, which it reports.
    RunLoop::main().runPending();
    if (!w->failed) {
      EXPECT_GT(size.height, 0);
      EXPECT_TRUE(drawn);
      EXPECT_FALSE(context.operationsOf(RecordingContext::Kind::Text).empty());
    }
  }
}

// ------------------------------------------------------------------ drawing

// Boxes positioned over one another with a z-index each, in tree order, box i at (i % 600,
// i / 600); coloured, each box's red is its z-index + 10. Only what differs is in the style
// attribute: a page's style attributes together are capped.
std::string stackedBoxes(const std::vector<int>& zIndexes, size_t count, bool coloured = true) {
  std::string html =
      "<style>.b { position:absolute; width:8px; height:8px; background:#900 }</style>"
      "<body style='margin:0'><div id=flow style='height:10px;background:#000'></div>";
  for (size_t i = 0; i < count; ++i) {
    const int z = zIndexes[i % zIndexes.size()];
    char style[120];
    std::snprintf(style, sizeof style, "left:%zupx;top:%zupx;z-index:%d", i % 600, i / 600, z);
    html += "<div class=b style='" + std::string(style);
    if (coloured) html += ";background:rgb(" + std::to_string(std::clamp(z + 10, 0, 255)) + ",0,0)";
    html += "'></div>";
  }
  return html + "</body>";
}

std::vector<int> paintedZ(const RecordingContext& context) {
  std::vector<int> painted;
  for (const auto& op : context.operationsOf(RecordingContext::Kind::FillRect)) {
    const auto c = op.color.components();
    if (c[0] > 0 && c[1] == 0 && c[2] == 0 && op.rect.width() == 8) {
      painted.push_back(static_cast<int>(std::lround(c[0] * 255)) - 10);
    }
  }
  return painted;
}

TEST_F(WebPageRenderBoundsTest, PositionedBoxesArePaintedInTheOrderOfTheirZIndex) {
  struct Case {
    const char* why;
    std::string html;
    std::vector<int> painted;
  };
  const Case kCases[] = {
      {"siblings", stackedBoxes({5, 3, -1, 0, 2, 3}, 6), {-1, 0, 2, 3, 3, 5}},
      {"inside a box that is not positioned",
       "<div><div style='position:absolute;z-index:4;width:8px;height:8px;background:rgb(14,0,0)'></div></div>"
       "<div style='position:absolute;z-index:1;width:8px;height:8px;background:rgb(11,0,0)'></div>"
       "<div><div><div style='position:absolute;z-index:2;width:8px;height:8px;background:rgb(12,0,0)'></div></div></div>",
       {1, 2, 4}},
      {"a stacking context of its own inside one",
       "<div style='position:relative;z-index:3;width:8px;height:8px;background:rgb(13,0,0)'>"
       "<div style='position:absolute;z-index:-5;width:8px;height:8px;background:rgb(5,0,0)'></div>"
       "<div style='position:absolute;z-index:9;width:8px;height:8px;background:rgb(19,0,0)'></div></div>"
       "<div style='position:absolute;z-index:6;width:8px;height:8px;background:rgb(16,0,0)'></div>",
       {3, -5, 9, 6}},
      {"inside a block that clips what it holds",
       "<div style='overflow:hidden;height:20px'>"
       "<div style='position:absolute;z-index:2;width:8px;height:8px;background:rgb(12,0,0)'></div>"
       "<div style='position:absolute;z-index:-1;width:8px;height:8px;background:rgb(9,0,0)'></div></div>",
       {-1, 2}},
      {"fixed to the window",
       "<div style='position:fixed;z-index:7;width:8px;height:8px;background:rgb(17,0,0)'></div>"
       "<div style='position:absolute;z-index:1;width:8px;height:8px;background:rgb(11,0,0)'></div>",
       {1, 7}},
      {"inside table cells",
       "<table><tr><td><div style='position:absolute;z-index:3;width:8px;height:8px;background:rgb(13,0,0)'></div>"
       "</td><td><div style='position:absolute;z-index:1;width:8px;height:8px;background:rgb(11,0,0)'></div></td>"
       "</tr></table>",
       {1, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WebPageLayout layout;
    WebEngineOptions options;
    options.layoutMilliseconds = 0;
    options.drawMilliseconds = 0;
    layout.setOptions(options);
    RecordingContext context;
    ASSERT_TRUE(layout.draw(*WebDocument::parse(c.html), context, Rect(0, 0, 320, 400)));
    EXPECT_EQ(paintedZ(context), c.painted);
  }
}

// The engine walks a stacking context's children once for each z-index in it: with a
// z-index of its own on each of 90,000 boxes, one drawing did not end in minutes.
TEST_F(WebPageRenderBoundsTest, NinetyThousandBoxesEachWithItsOwnZIndexArePaintedOnceEachInOrder) {
  constexpr size_t kBoxes = 90'000;
  std::vector<int> zIndexes;
  for (size_t i = 0; i < kBoxes; ++i) zIndexes.push_back(i % 2 == 0 ? static_cast<int>(i) : -static_cast<int>(i));
  WebPageLayout layout;
  WebEngineOptions options;
  options.layoutMilliseconds = 0;
  options.drawMilliseconds = 0;  // the whole drawing, to see every box in it
  layout.setOptions(options);
  RecordingContext context;
  ASSERT_TRUE(layout.draw(*WebDocument::parse(stackedBoxes(zIndexes, kBoxes, false)), context, Rect(0, 0, 640, 400)));
  std::vector<int> painted;
  for (const auto& op : context.operationsOf(RecordingContext::Kind::FillRect)) {
    if (op.rect.width() != 8) continue;
    const size_t box = static_cast<size_t>(std::lround(op.rect.minY())) * 600 + static_cast<size_t>(std::lround(op.rect.minX()));
    ASSERT_LT(box, kBoxes);
    painted.push_back(zIndexes[box]);
  }
  EXPECT_EQ(painted.size(), kBoxes);
  EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end()));
}

// Every rectangle painted moves the clock on by `cost` seconds, as a slow screen would: on
// the screen itself and into the pictures it makes for drawings that go on over frames, but
// not where such a picture is laid on it (one image on a screen).
class SlowPicture : public PictureContext {
 public:
  SlowPicture(testsupport::ManualClock& clock, double cost) : clock_(clock), cost_(cost) {}
  void fillRect(const Rect& rect, const Color& color, double cornerRadius = 0) override {
    PictureContext::fillRect(rect, color, cornerRadius);
    clock_.advance(cost_);
  }

 private:
  testsupport::ManualClock& clock_;
  double cost_;
};

class SlowContext : public RecordingContext {
 public:
  explicit SlowContext(testsupport::ManualClock& clock, double cost = 0.001) : clock_(clock), cost_(cost) {}
  void fillRect(const Rect& rect, const Color& color, double cornerRadius = 0) override {
    RecordingContext::fillRect(rect, color, cornerRadius);
    if (!laying_) clock_.advance(cost_);
  }
  std::unique_ptr<Context> makePicture(Size) const override { return std::make_unique<SlowPicture>(clock_, cost_); }
  bool drawPicture(const Context& picture, Point origin) override {
    laying_ = true;
    const bool laid = RecordingContext::drawPicture(picture, origin);
    laying_ = false;
    return laid;
  }

 private:
  testsupport::ManualClock& clock_;
  double cost_;
  bool laying_ = false;
};

// Every box, positioned box and table row the drawing walk takes, painted or passed by, moves
// the clock on by `cost` seconds while one lives, as on a slow machine: the walk's own work
// counts toward the bound, not only what it paints.
class WalkCost {
 public:
  WalkCost(testsupport::ManualClock& clock, double cost) {
    WebPageLayout::drawStepMeter() = [&clock, cost](unsigned steps) { clock.advance(cost * steps); };
  }
  ~WalkCost() { WebPageLayout::drawStepMeter() = nullptr; }
  WalkCost(const WalkCost&) = delete;
  WalkCost& operator=(const WalkCost&) = delete;
};

// A page drawn as a host draws frames, each on a slow screen: each drawing within its bound
// on the manual clock (but for the one rectangle that crossed it, and the boxes the walk
// takes between two reads of the clock), and the page whole after about as many frames as its
// painting and walking take bounds, plus the first, whose part is the host's and gone with it.
// The last frame is returned as drawn.
struct Frames {
  int count = 0;
  bool whole = false;
  std::unique_ptr<SlowContext> last;
};

Frames drawFramesOnSlowScreen(Watched& w, testsupport::ManualClock& clock, const Rect& rect, const Rect& visible,
                              double cost, int maxFrames, double walkCost = 0) {
  const WebEngineOptions defaults;
  const double bound = defaults.drawMilliseconds / 1000.0;
  const WalkCost walking(clock, walkCost);
  Frames frames;
  while (frames.count < maxFrames && !frames.whole) {
    frames.last = std::make_unique<SlowContext>(clock, cost);
    const int changesBefore = w.contentChanges;
    const double start = clock.elapsed();
    frames.whole = w.page->draw(*frames.last, rect, visible);
    ++frames.count;
    // The page's white is painted before the drawing's time starts; where the walk costs time
    // too, the rectangle that crosses the bound may come after the boxes the walk took since
    // it last read the clock.
    const double past = cost + (walkCost > 0 ? cost + WebPageLayout::kDrawStepsPerClockRead * walkCost : 0);
    EXPECT_LE(clock.elapsed() - start, bound + past + 1e-9) << "frame " << frames.count;
    if (!frames.whole) {
      // The page asks its host for the next drawing once this one has returned.
      EXPECT_EQ(w.contentChanges, changesBefore);
      EXPECT_TRUE(waitFor([&] { return w.contentChanges > changesBefore; }));
    }
  }
  return frames;
}

TEST_F(WebPageRenderBoundsTest, ADrawingPastItsTimeGoesOnWhereItStoppedOverTheNextFrames) {
  testsupport::ManualClock clock;
  const WebEngineOptions defaults;
  std::vector<int> zIndexes;
  for (int z = 0; z < 200; ++z) zIndexes.push_back(199 - z);
  auto w = watch(WebPage::create());
  w->page->loadHTMLString(stackedBoxes(zIndexes, 200));
  ASSERT_TRUE(waitFor([&] { return w->ended(); }));
  ASSERT_TRUE(w->finished);
  RunLoop::main().runPending();
  // The first frame stops at the bound, from the back: the lowest boxes drawn, in order.
  {
    SlowContext context(clock);
    const int changesBefore = w->contentChanges;
    EXPECT_FALSE(w->page->draw(context, Rect(0, 0, 320, 400)));
    const std::vector<int> painted = paintedZ(context);
    EXPECT_LT(context.operationsOf(RecordingContext::Kind::FillRect).size(), defaults.drawMilliseconds + 3u);
    ASSERT_FALSE(painted.empty());
    EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end()));
    EXPECT_EQ(painted.front(), 0);
    EXPECT_LT(painted.back(), 199);
    ASSERT_TRUE(waitFor([&] { return w->contentChanges > changesBefore; }));
  }
  // The next frames go on where the last stopped: 200 ms of boxes take two more.
  int frames = 1;
  std::vector<int> painted;
  for (bool whole = false; !whole && frames < 6; ++frames) {
    SlowContext context(clock);
    const int changesBefore = w->contentChanges;
    whole = w->page->draw(context, Rect(0, 0, 320, 400));
    painted = paintedZ(context);
    // What was drawn so far is laid again, each box once, in order.
    EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end()));
    EXPECT_EQ(std::adjacent_find(painted.begin(), painted.end()), painted.end());
    if (!whole) {
      ASSERT_TRUE(waitFor([&] { return w->contentChanges > changesBefore; }));
    }
  }
  EXPECT_LE(frames, 4);
  EXPECT_EQ(painted.size(), 200u);
  // Once whole, a later frame of the same layout lays the picture, and asks for no other.
  RecordingContext context;
  const int changesBefore = w->contentChanges;
  EXPECT_TRUE(w->page->draw(context, Rect(0, 0, 320, 400)));
  EXPECT_EQ(paintedZ(context).size(), 200u);
  RunLoop::main().runPending();
  EXPECT_EQ(w->contentChanges, changesBefore);
  // A changed page starts again from the back.
  w->page->evaluateScript("document.body.appendChild(document.createElement('p')).textContent = 'more'");
  RunLoop::main().runPending();
  SlowContext changed(clock);
  EXPECT_FALSE(w->page->draw(changed, Rect(0, 0, 320, 400)));
  EXPECT_EQ(paintedZ(changed).front(), 0);
}

// Many positioned boxes, each with a z-index of its own: the engine's walk once per z-index
// took the square of the boxes (12 s a drawing for 20,000 boxes under 120 nested blocks, also
// with all of them out of view, where nothing is painted), and a drawing cut at its bound
// began again at every frame and was never whole. The walk's steps cost time here as the
// painting does, so a walk that paints nothing is held to the bound too.
std::string nestedBoxes(size_t count, size_t depth, int top) {
  std::string html =
      "<style>.b { position:absolute; width:8px; height:8px; background:#900 }</style><body style='margin:0'>";
  for (size_t i = 0; i < depth; ++i) html += "<div>";
  for (size_t i = 0; i < count; ++i) {
    const int z = i % 2 == 0 ? static_cast<int>(i) : -static_cast<int>(i);
    char style[80];
    std::snprintf(style, sizeof style, "left:%zupx;top:%zupx;z-index:%d", i % 600, top + i / 600, z);
    html += "<div class=b style='" + std::string(style) + "'></div>";
  }
  for (size_t i = 0; i < depth; ++i) html += "</div>";
  return html + "</body>";
}

TEST_F(WebPageRenderBoundsTest, ManyBoxesEachWithItsOwnZIndexEndLoadedAndDrawnWholeInOrder) {
  struct Case {
    const char* why;
    std::string html;
    size_t count;   // boxes, box i at (i % 600, top + i / 600) with z-index i or -i
    int top;
  };
  std::vector<int> zIndexes;
  for (int z = 0; z < 30'000; ++z) zIndexes.push_back(z % 2 == 0 ? z : -z);
  const Case kCases[] = {
      {"thirty thousand boxes in the body", stackedBoxes(zIndexes, 30'000, false), 30'000, 0},
      {"twenty thousand boxes under 120 nested blocks", nestedBoxes(20'000, 120, 0), 20'000, 0},
      {"twenty thousand boxes under 120 nested blocks, off screen", nestedBoxes(20'000, 120, 5000), 20'000, 5000},
  };
  const double kCost = 0.0001;      // a box painted: 100 microseconds
  const double kWalkCost = 0.00001;  // a box taken by the walk, painted or not: 10 microseconds
  const Rect rect(0, 0, 320, 400);
  const Rect visible(0, 0, 40, 400);  // a strip, to keep what the recording holds small
  // The drawing's bound is what is tried, on the manual clock; the layout's bounds in wall
  // time are off, as these pages take longer than them to lay out under the sanitizers.
  WebEngineOptions options;
  options.layoutMilliseconds = 0;
  options.scriptShareMilliseconds = 0;
  // The sanitizers' redzones, quarantine and shadow hold several times what the boxes take:
  // the default budget halts the largest page there.
  options.scriptMemoryBytes *= testsupport::underSanitizers(4);
  ASSERT_TRUE(WebEngine::configure(options));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    auto w = watch(WebPage::create());
    std::string console;
    w->page->onConsoleMessage = [&console](const std::string& message) { console += message + "\n"; };
    w->page->loadHTMLString(c.html);
    ASSERT_TRUE(waitFor([&] { return w->ended(); })) << console;
    RunLoop::main().runPending();
    ASSERT_TRUE(w->finished) << w->failure << console;
    ASSERT_FALSE(w->failed);
    w->page->contentSize(rect.width());
    RunLoop::main().runPending();
    ASSERT_FALSE(w->failed) << w->failure << console;
    // Loaded and laid out on the real clock (a large page is built on a worker, which manual
    // time does not wait for); drawn on the manual one.
    testsupport::ManualClock clock;
    // The boxes in view, and the frames their painting takes at the bound.
    size_t inView = 0;
    for (size_t i = 0; i < c.count; ++i) {
      // The drawing takes in the pixel at its right and bottom edges.
      inView += static_cast<double>(i % 600) <= visible.maxX() + 1 &&
                static_cast<double>(c.top) + i / 600 <= visible.maxY() + 1;
    }
    const WebEngineOptions defaults;
    const double bound = defaults.drawMilliseconds / 1000.0;
    // The walk takes every box four times, in the stacking context's list and passing it by
    // in each of the three kinds of its parent's flow; those in view with the three kinds of
    // their own flow; and the nested blocks on the way.
    const double passed = 4.0 * static_cast<double>(c.count) * kWalkCost;
    const double walked = passed + (4.0 * inView + 1000) * kWalkCost;
    const int bounds = static_cast<int>(std::ceil((inView * kCost + walked) / bound));
    const Frames frames = drawFramesOnSlowScreen(*w, clock, rect, visible, kCost, bounds + 3, kWalkCost);
    RunLoop::main().runPending();
    EXPECT_FALSE(w->failed) << w->failure;
    ASSERT_TRUE(frames.whole);
    EXPECT_LE(frames.count, bounds + 2);
    // The boxes passed by counted toward the bound: their walk alone took several drawings.
    const double mostPerFrame = bound + 2 * kCost + WebPageLayout::kDrawStepsPerClockRead * kWalkCost;
    EXPECT_GE(frames.count, static_cast<int>(std::floor(passed / mostPerFrame)));
    std::vector<int> painted;
    for (const auto& op : frames.last->operationsOf(RecordingContext::Kind::FillRect)) {
      if (op.rect.width() != 8) continue;
      const size_t box = static_cast<size_t>(std::lround(op.rect.minY()) - c.top) * 600 +
                         static_cast<size_t>(std::lround(op.rect.minX()));
      ASSERT_LT(box, c.count);
      painted.push_back(zIndexes[box]);
    }
    EXPECT_EQ(painted.size(), inView);
    EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end()));
  }
}

// ------------------------------------------------------------------ what a drawing that goes on keeps

// Boxes of 8 x 8, red and blue by turns, 40 a row under a line of text: with a slow walk,
// their drawing takes several bounds.
std::string checkeredBoxes(int count) {
  std::string html = "<body style='margin:0'><p style='margin:0;font-size:14px'>Boxes drawn over frames</p>";
  for (int i = 0; i < count; ++i) {
    char style[120];
    std::snprintf(style, sizeof style, "position:absolute;left:%dpx;top:%dpx;width:8px;height:8px;background:%s",
                  (i % 40) * 8, 20 + (i / 40) * 8, (i + i / 40) % 2 == 0 ? "#f00" : "#00f");
    html += "<div style='" + std::string(style) + "'></div>";
  }
  return html + "</body>";
}

std::unique_ptr<Watched> loaded(const std::string& html) {
  auto w = watch(WebPage::create());
  w->page->loadHTMLString(html);
  EXPECT_TRUE(waitFor([&] { return w->ended(); }));
  EXPECT_TRUE(w->finished);
  RunLoop::main().runPending();
  return w;
}

// A screen whose scale changes while a drawing goes on over frames (the window moved to
// another screen): what was kept at the old scale is not laid, the drawing starts again at
// the new one, and once whole it is what a drawing at that scale in one go shows.
TEST_F(WebPageRenderBoundsTest, ADrawingThatGoesOnAtAnotherScaleStartsAgainAtThatScale) {
  const std::string html = checkeredBoxes(3000);
  auto w = loaded(html);
  auto reference = loaded(html);
  const Rect rect(0, 0, 320, 640);
  const double bound = WebEngineOptions{}.drawMilliseconds / 1000.0;
  const double kWalkCost = 0.00005;
  testsupport::ManualClock clock;
  CairoContext expected(rect.size, 2);
  ASSERT_TRUE(reference->page->draw(expected, rect)) << "the walk costs nothing yet: one drawing";
  const WalkCost walking(clock, kWalkCost);
  auto frame = [&](double scale, std::unique_ptr<CairoContext>& context) {
    context = std::make_unique<CairoContext>(rect.size, scale);
    const int changesBefore = w->contentChanges;
    const double start = clock.elapsed();
    const bool whole = w->page->draw(*context, rect);
    EXPECT_LE(clock.elapsed() - start, bound + WebPageLayout::kDrawStepsPerClockRead * kWalkCost + 1e-9);
    if (!whole) {
      EXPECT_TRUE(waitFor([&] { return w->contentChanges > changesBefore; }));
    }
    return whole;
  };
  std::unique_ptr<CairoContext> context;
  // Two frames at scale 1: the second goes on in a picture at that scale.
  ASSERT_FALSE(frame(1, context));
  ASSERT_FALSE(frame(1, context));
  int frames = 0;
  bool whole = false;
  while (!whole && frames < 20) {
    whole = frame(2, context);
    ++frames;
  }
  ASSERT_TRUE(whole);
  EXPECT_GE(frames, 3) << "begun again at the new scale, the drawing takes its bounds again";
  const auto shown = context->image();
  const auto wanted = expected.image();
  ASSERT_TRUE(shown && wanted);
  ASSERT_EQ(shown->pixelWidth(), wanted->pixelWidth());
  ASSERT_EQ(shown->pixelHeight(), wanted->pixelHeight());
  int differing = 0;
  for (int y = 0; y < wanted->pixelHeight(); ++y) {
    for (int x = 0; x < wanted->pixelWidth(); ++x) {
      const Image::Pixel a = shown->pixelAt(x, y);
      const Image::Pixel b = wanted->pixelAt(x, y);
      differing += std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2 || std::abs(a.a - b.a) > 2;
    }
  }
  EXPECT_EQ(differing, 0);
}

// A screen that paints slowly: every rectangle filled moves the clock on by `cost` seconds.
class SlowBitmap : public CairoContext {
 public:
  SlowBitmap(testsupport::ManualClock& clock, Size size, double cost) : CairoContext(size), clock_(clock), cost_(cost) {}
  void fillRect(const Rect& rect, const Color& color, double cornerRadius = 0) override {
    CairoContext::fillRect(rect, color, cornerRadius);
    clock_.advance(cost_);
  }

 private:
  testsupport::ManualClock& clock_;
  double cost_;
};

// A part shown larger than one picture may hold (a host drawing a long page's whole rectangle
// onto its screen) keeps no picture: each drawing paints straight onto the screen, within the
// bound, what its time allows from the back, and asks for no more drawings, which would only
// paint the same again.
TEST_F(WebPageRenderBoundsTest, APartTooLargeForAPictureIsDrawnStraightAtEachDrawing) {
  auto w = loaded(checkeredBoxes(3000));
  const Rect rect(0, 0, 320, 300'000);
  ASSERT_GT(rect.width() * rect.height(), static_cast<double>(Image::kMaxPixels));
  const double bound = WebEngineOptions{}.drawMilliseconds / 1000.0;
  const double kCost = 0.0001;
  const double kWalkCost = 0.000001;
  testsupport::ManualClock clock;
  const WalkCost walking(clock, kWalkCost);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    SlowBitmap screen(clock, Size{320, 640}, kCost);
    const int changesBefore = w->contentChanges;
    const double start = clock.elapsed();
    EXPECT_FALSE(w->page->draw(screen, rect));
    // The page's white before the drawing's time starts, the rectangle that crosses the bound
    // and the boxes the walk took since it last read the clock.
    EXPECT_LE(clock.elapsed() - start, bound + 2 * kCost + WebPageLayout::kDrawStepsPerClockRead * kWalkCost + 1e-9);
    const auto image = screen.image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelAt(310, 5), (Image::Pixel{255, 255, 255, 255})) << "the page's white";
    EXPECT_EQ(image->pixelAt(4, 24), (Image::Pixel{255, 0, 0, 255})) << "the box at the back";
    EXPECT_EQ(image->pixelAt(12, 24), (Image::Pixel{0, 0, 255, 255})) << "the box next to it";
    RunLoop::main().runPending();
    EXPECT_EQ(w->contentChanges, changesBefore);
  }
}

}  // namespace
}  // namespace platform
