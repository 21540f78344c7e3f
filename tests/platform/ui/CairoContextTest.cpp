#include "platform/ui/CairoContext.h"

#include <gtest/gtest.h>

#include <memory>

#include <cairo.h>

#include "platform/core/FileUtil.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/CairoSupport.h"
#include "platform/ui/RecordingContext.h"
#include "tests/support/TempFolder.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(CairoContextTest, AlphaClipAndPatternColours) {
  CairoContext c(Size{20, 10}, 1);
  ASSERT_TRUE(c.isValid());
  c.fillRect(Rect(0, 0, 20, 10), Color::whiteColor());
  c.save();
  c.setAlpha(0.5);
  c.fillRect(Rect(0, 0, 5, 10), Color::black());
  c.restore();
  c.save();
  c.clip(Rect(5, 0, 2, 10));
  c.fillRect(Rect(5, 0, 10, 10), Color::red());
  c.restore();
  const auto tile = Image::withColor(Color::blue(), {1, 1});
  c.fillRect(Rect(15, 0, 5, 10), Color::pattern(tile));

  const auto image = c.image();
  ASSERT_TRUE(image);
  EXPECT_NEAR(image->pixelAt(1, 5).r, 128, 2) << "half-transparent black over white";
  EXPECT_EQ(image->pixelAt(6, 5), (Image::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(image->pixelAt(8, 5), (Image::Pixel{255, 255, 255, 255})) << "the clip held";
  EXPECT_EQ(image->pixelAt(17, 5), (Image::Pixel{0, 0, 255, 255})) << "a pattern colour tiles its image";
}

// A picture drawn apart (a drawing finished over frames) is laid where asked, at the
// context's scale, as often as asked; what is drawn around it stays.
TEST(CairoContextTest, PicturesAreLaidWhereAskedAtTheContextsScale) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CairoContext c(Size{20, 10}, scale);
    ASSERT_TRUE(c.isValid());
    c.fillRect(Rect(0, 0, 20, 10), Color::whiteColor());
    const std::unique_ptr<Context> picture = c.makePicture(Size{6, 4});
    picture->fillRect(Rect(0, 0, 3, 4), Color::red());
    picture->fillRect(Rect(3, 0, 3, 4), Color::blue());
    EXPECT_TRUE(c.drawPicture(*picture, Point{10, 3}));
    // Not a picture this context made: refused, nothing drawn.
    RecordingContext other;
    EXPECT_FALSE(c.drawPicture(other, Point{0, 0}));
    const auto image = c.image();
    ASSERT_TRUE(image);
    auto at = [&](double x, double y) {
      return image->pixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale));
    };
    EXPECT_EQ(at(11, 4), (Image::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(14.5, 6.5), (Image::Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(9.5, 4), (Image::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(16.5, 4), (Image::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(11, 7.5), (Image::Pixel{255, 255, 255, 255}));
  }
  // Any other context keeps the picture's operations and repeats them where it is laid.
  RecordingContext recording;
  const std::unique_ptr<Context> kept = recording.makePicture(Size{6, 4});
  kept->fillRect(Rect(1, 1, 2, 2), Color::red());
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(recording.drawPicture(*kept, Point{10, 3}));
  const auto fills = recording.operationsOf(RecordingContext::Kind::FillRect);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1].rect.minX(), 11);
  EXPECT_EQ(fills[1].rect.minY(), 4);
}

// A picture is laid only where it is drawn at the scale it was made at (the screen's scale
// times what the transform scales by): laid at another it would show blurred or too coarse,
// so it is refused, nothing drawn, and the one who kept it draws anew. Laid at its own, its
// pixels land on the screen's.
TEST(CairoContextTest, PicturesAreLaidOnlyAtTheScaleTheyWereMadeAt) {
  struct Case {
    const char* why;
    double madeScale;  // of the context that made the picture
    double madeZoom;   // what its transform scaled by then
    double laidScale;
    double laidZoom;
    bool lays;
  };
  const Case kCases[] = {
      {"the same screen", 2, 1, 2, 1, true},
      {"made on a screen of 1, laid on one of 2", 1, 1, 2, 1, false},
      {"made on a screen of 2, laid on one of 1", 2, 1, 1, 1, false},
      {"made and laid under a transform that doubles", 1, 2, 1, 2, true},
      {"made under a transform that doubles, laid without it", 1, 2, 1, 1, false},
      {"made at 2 by the screen, laid at 2 by a transform", 2, 1, 1, 2, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    CairoContext maker(Size{20, 10}, c.madeScale);
    maker.concat(AffineTransform::scale(c.madeZoom, c.madeZoom));
    const std::unique_ptr<Context> picture = maker.makePicture(Size{4, 3});
    ASSERT_NE(picture, nullptr);
    picture->fillRect(Rect(0, 0, 4, 3), Color::red());
    CairoContext screen(Size{20, 10}, c.laidScale);
    screen.fillRect(Rect(0, 0, 20, 10), Color::whiteColor());
    screen.concat(AffineTransform::scale(c.laidZoom, c.laidZoom));
    EXPECT_EQ(screen.laysPicture(*picture), c.lays);
    EXPECT_EQ(screen.drawPicture(*picture, Point{1, 1}), c.lays);
    const auto image = screen.image();
    ASSERT_TRUE(image);
    const double perPoint = c.laidScale * c.laidZoom;
    // The picture's first and last pixels, on the screen's pixels in from its edges.
    const int first = static_cast<int>(perPoint);
    const int lastX = static_cast<int>(5 * perPoint) - 1;
    const int lastY = static_cast<int>(4 * perPoint) - 1;
    const Image::Pixel wanted = c.lays ? Image::Pixel{255, 0, 0, 255} : Image::Pixel{255, 255, 255, 255};
    EXPECT_EQ(image->pixelAt(first, first), wanted);
    EXPECT_EQ(image->pixelAt(lastX, lastY), wanted);
    EXPECT_EQ(image->pixelAt(lastX + 1, lastY), (Image::Pixel{255, 255, 255, 255}));
  }
}

// A picture whose bitmap would be past what one may hold is not made (nothing), also where a
// transform makes a small size many pixels; one within it is.
TEST(CairoContextTest, NoPictureIsMadePastWhatABitmapMayHold) {
  struct Case {
    const char* why;
    double scale;
    double zoom;
    Size size;
    bool made;
  };
  const Case kCases[] = {
      {"a long strip within the pixels", 2, 1, Size{4096, 100}, true},
      {"the whole bitmap's side at scale 2", 2, 1, Size{8192, 8192}, false},
      {"a transform that zooms by 16", 1, 16, Size{1024, 1024}, false},
      {"a degenerate size", 1, 1, Size{0, 10}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    CairoContext screen(Size{10, 10}, c.scale);
    screen.concat(AffineTransform::scale(c.zoom, c.zoom));
    EXPECT_EQ(screen.makePicture(c.size) != nullptr, c.made);
  }
}

// Hard light darkens under a dark source and lightens under a light one, where plain
// drawing just covers; the blend ends with its restore, and holds through a group of
// partial opacity.
TEST(CairoContextTest, HardLightBlendsWithWhatIsThere) {
  CairoContext c(Size{40, 10}, 1);
  ASSERT_TRUE(c.isValid());
  const Color ground = Color::white(0.8, 1);
  c.fillRect(Rect(0, 0, 40, 10), ground);
  c.save();
  c.setBlendMode(BlendMode::HardLight);
  c.drawImage(*Image::withColor(Color::white(0.25, 1), {1, 1}), Rect(0, 0, 10, 10));
  c.fillRect(Rect(10, 0, 10, 10), Color::white(0.75, 1));
  c.save();
  c.setAlpha(0.5);
  c.fillRect(Rect(20, 0, 10, 10), Color::white(0.25, 1));
  c.restore();
  c.restore();
  c.fillRect(Rect(30, 0, 10, 10), Color::white(0.25, 1));

  const auto image = c.image();
  ASSERT_TRUE(image);
  // 0.8 x (2 x 0.25) = 0.4
  EXPECT_NEAR(image->pixelAt(5, 5).r, 102, 2) << "multiplied under a dark source";
  // 1 - (1 - 0.8) x (1 - (2 x 0.75 - 1)) = 0.9
  EXPECT_NEAR(image->pixelAt(15, 5).r, 230, 2) << "screened under a light source";
  // halfway between the ground and the hard-light result: (0.8 + 0.4) / 2
  EXPECT_NEAR(image->pixelAt(25, 5).r, 153, 2) << "blended at half opacity";
  EXPECT_NEAR(image->pixelAt(35, 5).r, 64, 2) << "plain drawing again after the restore";
}

TEST(CairoContextTest, TextStaysInItsRectangleAndImagesScale) {
  CairoContext c(Size{100, 40}, 1);
  TextStyle style;
  style.font = Font::systemFont(20);
  style.numberOfLines = 1;
  style.lineBreakMode = LineBreakMode::Clip;
  c.drawText("系统提示系统提示", Rect(0, 0, 30, 40), style);
  c.drawImage(*Image::withColor(Color::green(), {1, 1}), Rect(80, 20, 20, 20));
  const auto image = c.image();
  ASSERT_TRUE(image);
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      if (image->pixelAt(x, y).a > 0) ++(x < 30 ? inside : outside);
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(image->pixelAt(90, 30), (Image::Pixel{0, 255, 0, 255}));
  EXPECT_FALSE(CairoContext(Size{0, 10}).isValid());
  EXPECT_EQ(CairoContext(Size{0, 10}).image(), nullptr);
}

// A rectangle lower than the line (sized by the point size, as many bars do) still shows
// the whole first line; lines after it stay inside the rectangle.
// The bytes written straight from the bitmap are those of the image made of it, so pictures
// written either way are the same files.
TEST(CairoContextTest, PngBytesComeStraightFromTheBitmap) {
  // An odd width at scale 2 and colours that are partly transparent.
  CairoContext c(Size{7.5, 5}, 2);
  ASSERT_TRUE(c.isValid());
  c.fillRect(Rect(0, 0, 7.5, 5), Color(0.2, 0.4, 0.6, 0.5));
  c.fillRect(Rect(1, 1, 3, 2), Color(1, 0, 0), 1);
  c.drawLine(Point{0, 4.5}, Point{7.5, 0}, Color(0, 1, 0, 0.75), 1);
  const Data png = c.pngData();
  const auto image = c.image();
  ASSERT_TRUE(image);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(png, image->pngData());
  const auto decoded = Image::fromData(png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->argb(), image->argb());

  testsupport::TempFolder folder;
  const std::string path = folder.file("picture.png");
  ASSERT_TRUE(c.writePNG(path));
  EXPECT_EQ(FileUtil::readFile(path, 1 << 20), std::optional<Data>(png));

  const CairoContext invalid(Size{0, 10});
  EXPECT_TRUE(invalid.pngData().empty());
  EXPECT_FALSE(invalid.writePNG(folder.file("nothing.png")));
  EXPECT_FALSE(FileUtil::exists(folder.file("nothing.png")));
}

TEST(CairoContextTest, TheFirstLineDrawsWholeBelowALowRectangle) {
  const auto inkRows = [](const Image& image, int from, int to) {
    int rows = 0;
    for (int y = from; y < to; ++y) {
      bool ink = false;
      for (int x = 0; x < image.pixelWidth(); ++x) ink = ink || image.pixelAt(x, y).a > 0;
      rows += ink ? 1 : 0;
    }
    return rows;
  };
  TextStyle style;
  style.font = Font::systemFont(20);  // a line of 29 points
  style.numberOfLines = 1;
  CairoContext low(Size{100, 60}, 1);
  low.drawText("系统", Rect(0, 0, 100, 20), style);
  ASSERT_TRUE(low.image());
  EXPECT_GT(inkRows(*low.image(), 20, 29), 3) << "the glyphs' lower part below the rectangle";
  EXPECT_EQ(inkRows(*low.image(), 29, 60), 0);

  style.numberOfLines = 0;
  style.lineBreakMode = LineBreakMode::CharWrap;
  CairoContext wrapped(Size{100, 60}, 1);
  wrapped.drawText("系统提示", Rect(0, 0, 45, 31), style);  // two lines of two
  ASSERT_TRUE(wrapped.image());
  EXPECT_GT(inkRows(*wrapped.image(), 0, 29), 10);
  EXPECT_EQ(inkRows(*wrapped.image(), 31, 60), 0) << "the second line is cut at the rectangle";
}

// The context lays out text after text in one Pango layout: nothing one text sets (runs,
// a wrap width, an ellipsis, a line count, an alignment, another scale) may carry over to
// the next. Each text, drawn after all the others in one context, must come out pixel for
// pixel as it does alone in a fresh one.
TEST(CairoContextTest, EachTextDrawsAsInAFreshContext) {
  const auto style = [](double size, LineBreakMode mode, int lines, TextAlignment alignment, bool bold = false) {
    TextStyle s;
    s.font = bold ? Font::boldSystemFont(size) : Font::systemFont(size);
    s.lineBreakMode = mode;
    s.numberOfLines = lines;
    s.alignment = alignment;
    s.color = Color::black();
    return s;
  };
  AttributedString runs("红色 and big words");
  TextAttributes red;
  red.foregroundColor = Color::red();
  red.backgroundColor = Color::blue();
  red.font = Font::boldSystemFont(22);
  runs.addAttributes(red, TextRange{0, 6});
  const std::string longLine = "a line far too long for its rectangle 演示股份 0123456789";
  const std::string words = "words that wrap over several lines of a narrow box";

  using Draw = std::function<void(Context&, const Rect&)>;
  const std::vector<Draw> draws = {
      [&](Context& c, const Rect& r) { c.drawAttributedText(runs, r, style(14, LineBreakMode::WordWrap, 0, TextAlignment::Left)); },
      // the same text plain: no colour or font of the runs before
      [&](Context& c, const Rect& r) { c.drawText(runs.string(), r, style(14, LineBreakMode::WordWrap, 0, TextAlignment::Left)); },
      [&](Context& c, const Rect& r) { c.drawText(words, r, style(12, LineBreakMode::TruncateTail, 2, TextAlignment::Center)); },
      // unwrapped and not cut: no width or line count of the text before
      [&](Context& c, const Rect& r) { c.drawText(longLine, r, style(12, LineBreakMode::Clip, 1, TextAlignment::Left)); },
      [&](Context& c, const Rect& r) { c.drawText(words, r, style(11, LineBreakMode::TruncateMiddle, 0, TextAlignment::Justified)); },
      [&](Context& c, const Rect& r) { c.drawText(words, r, style(11, LineBreakMode::CharWrap, 0, TextAlignment::Right, true)); },
      [&](Context& c, const Rect& r) {
        c.save();
        c.translate(r.minX(), r.minY());
        c.concat(AffineTransform::scale(1.5, 1.5));
        c.drawText("scaled 放大", Rect(0, 0, r.width() / 1.5, r.height() / 1.5),
                   style(12, LineBreakMode::Clip, 1, TextAlignment::Left));
        c.restore();
      },
      // back at the context's own scale after the scaled one
      [&](Context& c, const Rect& r) { c.drawText("1.23% 演示", r, style(13, LineBreakMode::TruncateTail, 1, TextAlignment::Right)); },
      [&](Context& c, const Rect& r) { c.drawText(std::string("bad \xff\xfe utf-8"), r, style(13, LineBreakMode::Clip, 1, TextAlignment::Center)); },
      [&](Context& c, const Rect& r) { c.drawText(longLine, r, style(12, LineBreakMode::TruncateHead, 1, TextAlignment::Left)); },
  };
  constexpr double kWidth = 120;
  constexpr double kRow = 40;
  const Size size{kWidth, kRow * static_cast<double>(draws.size())};
  const auto row = [&](size_t k) { return Rect(0, kRow * static_cast<double>(k), kWidth, kRow); };
  // A fraction of a pixel at scale 1.5 puts the boxes off the pixel grid, as screens do.
  for (const double scale : {1.0, 1.5}) {
    CairoContext all(size, scale);
    for (int pass = 0; pass < 2; ++pass)  // drawn twice: the second pass follows the last text
      for (size_t k = 0; k < draws.size(); ++k) {
        all.fillRect(row(k), Color::whiteColor());
        draws[k](all, row(k));
      }
    const auto together = all.image();
    ASSERT_TRUE(together);
    for (size_t k = 0; k < draws.size(); ++k) {
      // Laid out anew, not taken from the texts the context keeps.
      CairoContext::forgetTextLayouts();
      CairoContext alone(size, scale);
      alone.fillRect(row(k), Color::whiteColor());
      draws[k](alone, row(k));
      const auto single = alone.image();
      ASSERT_TRUE(single);
      const int top = static_cast<int>(std::ceil(row(k).minY() * scale));
      const int bottom = static_cast<int>(std::floor(row(k).maxY() * scale));
      int differing = 0;
      int inked = 0;
      for (int y = top; y < bottom; ++y)
        for (int x = 0; x < together->pixelWidth(); ++x) {
          if (!(together->pixelAt(x, y) == single->pixelAt(x, y))) ++differing;
          if (single->pixelAt(x, y).r < 128) ++inked;
        }
      EXPECT_EQ(differing, 0) << "text " << k << " at scale " << scale;
      EXPECT_GT(inked, 10) << "text " << k << " drew something";
    }
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Rows filled and edged in their own colours: however the context draws them, every pixel
// is what filling and edging each row in turn gives.
TEST(CairoContextTest, RowsFilledAndEdgedLookAsOneAfterTheOther) {
  const Color dark(0.19, 0.19, 0.19);
  const Color darker(0.17, 0.17, 0.17);
  struct Case {
    const char* name;
    std::vector<Rect> rows;
    std::vector<Color> colours;
    double line;
    double scale;
  };
  const Case cases[] = {
      {"stacked rows", {{0, 0, 40, 10}, {0, 10, 40, 10}, {0, 20, 40, 10}}, {dark, darker, dark}, 1, 2},
      {"rows off the pixel grid", {{0.3, 1.25, 39, 7.5}, {0.3, 8.75, 39, 7.5}, {0.3, 16.25, 39, 7.5}},
       {dark, darker, Color::red()}, 1, 1},
      {"a wide edge", {{2, 2, 30, 6}, {2, 8, 30, 6}}, {Color::blue(), Color::green()}, 3, 2},
      {"see-through rows", {{0, 0, 40, 10}, {0, 10, 40, 10}}, {dark.withAlpha(0.5), darker}, 1, 2},
      {"rows that are not stacked", {{0, 0, 40, 10}, {5, 12, 30, 10}}, {dark, darker}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CairoContext batched(Size{44, 36}, c.scale);
    CairoContext oneByOne(Size{44, 36}, c.scale);
    for (CairoContext* context : {&batched, &oneByOne}) context->fillRect(Rect(0, 0, 44, 36), Color::white(1));
    batched.fillAndEdgeRects(c.rows, c.colours, c.line);
    oneByOne.Context::fillAndEdgeRects(c.rows, c.colours, c.line);
    const auto a = batched.image();
    const auto b = oneByOne.image();
    int differing = 0;
    for (int y = 0; y < a->pixelHeight(); ++y)
      for (int x = 0; x < a->pixelWidth(); ++x) {
        const auto p = a->pixelAt(x, y);
        const auto q = b->pixelAt(x, y);
        // Anti-aliased edges of one fill against a fill and a stroke may round apart by a step.
        if (std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2 || std::abs(p.a - q.a) > 2)
          ++differing;
      }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

int differingPixels(const Image& a, const Image& b) {
  int differing = 0;
  for (int y = 0; y < a.pixelHeight(); ++y)
    for (int x = 0; x < a.pixelWidth(); ++x)
      if (!(a.pixelAt(x, y) == b.pixelAt(x, y))) ++differing;
  return differing;
}

// Rows on device pixels edged with a line that is not whole pixels wide on each side of an
// edge (the data pane's half-point line at scale 2): where the clip keeps the columns
// beside the rows out, every pixel is exactly what filling and edging each row in turn
// gives, over whatever was there, frame after frame.
TEST(CairoContextTest, RowsEdgedWithAThinLineLookExactlyAsOneAfterTheOther) {
  const Color even(0.12, 0.13, 0.16);
  const Color odd(0.09, 0.1, 0.12);
  struct Case {
    const char* name;
    double scale;
    double line;
    Rect clip;  // in points
    std::vector<Color> colours;
  };
  const std::vector<Color> alternating{even, odd, even, odd, even};
  const Case cases[] = {
      {"half a point at scale 2, clipped at the sides", 2, 0.5, {4, 0, 40, 80}, alternating},
      {"clipped inside the rows at top and bottom", 2, 0.5, {10, 9, 20, 30}, alternating},
      {"a point at scale 1", 1, 1, {4, 0, 40, 80}, alternating},
      {"a line of three pixels at scale 3", 3, 1, {4, 0, 40, 80}, {Color::red(), Color::blue(), Color::green(), even, odd}},
      {"a hair line at scale 1.5", 1.5, 0.3, {4, 0, 40, 80}, {even, even, odd, Color::whiteColor(), even}},
      {"the columns beside the rows shown", 2, 0.5, {0, 0, 60, 80}, alternating},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rect> rows;
    for (size_t i = 0; i < c.colours.size(); ++i) rows.emplace_back(4, 6 + 12.0 * static_cast<double>(i), 40, 12);
    CairoContext batched(Size{60, 80}, c.scale);
    CairoContext oneByOne(Size{60, 80}, c.scale);
    for (CairoContext* context : {&batched, &oneByOne}) {
      // See-through ground, so that whatever the edges lay over it shows.
      context->fillRect(Rect(0, 0, 60, 80), Color(0.9, 0.3, 0.7, 0.6));
      context->save();
      context->clip(c.clip);
    }
    // Twice: the second frame draws from what the first kept.
    for (int frame = 0; frame < 2; ++frame) {
      batched.fillAndEdgeRects(rows, c.colours, c.line);
      oneByOne.Context::fillAndEdgeRects(rows, c.colours, c.line);
      EXPECT_EQ(differingPixels(*batched.image(), *oneByOne.image()), 0) << "frame " << frame;
    }
    for (CairoContext* context : {&batched, &oneByOne}) context->restore();
  }
}

// Rectangles of one colour filled together look exactly as filled one by one, also where
// two of them meet inside a pixel and where the colour lets what is under it show.
TEST(CairoContextTest, RectanglesFilledTogetherLookAsOneByOne) {
  struct Case {
    const char* name;
    double scale;
    std::vector<Rect> rects;
    Color colour;
  };
  const Case cases[] = {
      {"lines of a table on the pixels", 2, {{0, 4, 50, 0.5}, {0, 19, 50, 0.5}, {0, 34, 50, 0.5}}, Color(0.17, 0.17, 0.17)},
      {"lines across pixels", 1, {{0, 4.25, 50, 0.5}, {0, 19.75, 50, 0.5}, {3.5, 30, 40, 0.5}}, Color(0.17, 0.17, 0.17)},
      {"lines meeting in a pixel", 1, {{0, 4.25, 50, 0.5}, {0, 4.75, 50, 0.5}}, Color::red()},
      {"see-through", 2, {{0, 4, 50, 3}, {0, 10, 50, 3}, {5, 20, 3, 10}}, Color(0.1, 0.5, 0.9, 0.4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CairoContext together(Size{60, 40}, c.scale);
    CairoContext oneByOne(Size{60, 40}, c.scale);
    for (CairoContext* context : {&together, &oneByOne}) {
      context->fillRect(Rect(0, 0, 60, 40), Color(0.9, 0.3, 0.7, 0.6));
      context->clip(Rect(1, 2, 45, 30));
    }
    together.fillRects(c.rects, c.colour);
    oneByOne.Context::fillRects(c.rects, c.colour);
    EXPECT_EQ(differingPixels(*together.image(), *oneByOne.image()), 0);
  }
}

// Contexts keep the texts they laid out and draw them again without laying them out anew:
// a text drawn again (elsewhere, in another colour, after its layout was pushed out by many
// others, or at another scale) must come out pixel for pixel as a drawing of it laid out
// afresh.
TEST(CairoContextTest, TextsDrawnAgainLookAsTheFirstTime) {
  const auto style = [](double size, LineBreakMode mode, int lines, TextAlignment alignment, Color color) {
    TextStyle s;
    s.font = Font::systemFont(size);
    s.lineBreakMode = mode;
    s.numberOfLines = lines;
    s.alignment = alignment;
    s.color = color;
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
    TextStyle style;
    Rect first;  // where it is drawn first, in black
    Rect again;  // where it is drawn again, in the case's colour
    // How it is aligned the first time, when not as the second.
    std::optional<TextAlignment> firstAlignment = std::nullopt;
  };
  const std::string words = "words that wrap over several lines of a narrow box";
  const Case cases[] = {
      {"a price centred", "12.34", style(15, LineBreakMode::TruncateTail, 1, TextAlignment::Center, Color::red()),
       {0, 0, 60, 20}, {3.25, 60.5, 60, 20}},
      {"a name cut at its end", "演示股份有限公司演示", style(15, LineBreakMode::TruncateTail, 1, TextAlignment::Left, Color::blue()),
       {0, 20, 50, 20}, {70.75, 0.25, 50, 20}},
      {"the same name in a wider box", "演示股份有限公司演示",
       style(15, LineBreakMode::TruncateTail, 1, TextAlignment::Left, Color::green()), {0, 20, 50, 20}, {0, 100, 120, 20}},
      {"right-aligned", "1.23%", style(13, LineBreakMode::Clip, 1, TextAlignment::Right, Color::red()),
       {0, 40, 60, 20}, {60.5, 80.5, 60, 20}},
      {"wrapped in a few lines", words, style(11, LineBreakMode::WordWrap, 0, TextAlignment::Center, Color::black()),
       {0, 0, 60, 60}, {0.5, 120.25, 60, 60}},
      {"wrapped and aligned otherwise before", words,
       style(11, LineBreakMode::WordWrap, 0, TextAlignment::Right, Color::black()), {0, 0, 60, 60}, {0.5, 120.25, 60, 60},
       TextAlignment::Left},
  };
  constexpr Size kSize{130, 190};
  for (const double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(scale);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "kept" : "pushed out by many other texts");
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CairoContext warm(kSize, scale);
        TextStyle black = c.style;
        black.color = Color::black();
        black.alignment = c.firstAlignment.value_or(c.style.alignment);
        warm.drawText(c.text, c.first, black);
        // More texts than are kept, in the case's font and box.
        if (round == 1)
          for (size_t k = 0; k < CairoContext::kKeptTextLayouts + 8; ++k) warm.drawText(std::to_string(k), c.again, c.style);
        warm.fillRect(Rect(0, 0, kSize.width, kSize.height), Color::whiteColor());
        warm.drawText(c.text, c.again, c.style);
        const auto a = warm.image();
        CairoContext::forgetTextLayouts();
        CairoContext fresh(kSize, scale);
        fresh.fillRect(Rect(0, 0, kSize.width, kSize.height), Color::whiteColor());
        fresh.drawText(c.text, c.again, c.style);
        const auto b = fresh.image();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(differingPixels(*a, *b), 0);
      }
    }
  }

  // One text kept at the context's own scale, drawn again magnified and turned, then back.
  const Case& price = cases[0];
  const auto transformed = [&](Context& c) {
    c.save();
    c.translate(20, 20);
    c.concat(AffineTransform::scale(2, 2));
    c.concat(AffineTransform::rotation(0.3));
    c.drawText(price.text, price.first, price.style);
    c.restore();
  };
  CairoContext warm(kSize, 1);
  warm.drawText(price.text, price.first, price.style);
  warm.fillRect(Rect(0, 0, kSize.width, kSize.height), Color::whiteColor());
  transformed(warm);
  CairoContext::forgetTextLayouts();
  CairoContext fresh(kSize, 1);
  fresh.fillRect(Rect(0, 0, kSize.width, kSize.height), Color::whiteColor());
  transformed(fresh);
  EXPECT_EQ(differingPixels(*warm.image(), *fresh.image()), 0) << "magnified and turned";
  warm.fillRect(Rect(0, 0, kSize.width, kSize.height), Color::whiteColor());
  warm.drawText(price.text, price.again, price.style);
  CairoContext::forgetTextLayouts();
  CairoContext plain(kSize, 1);
  plain.fillRect(Rect(0, 0, kSize.width, kSize.height), Color::whiteColor());
  plain.drawText(price.text, price.again, price.style);
  EXPECT_EQ(differingPixels(*warm.image(), *plain.image()), 0) << "back at the context's scale";
}

// The kept layouts stay within their bound however many texts go by, in however many
// contexts; paragraphs and attributed texts are drawn without being kept.
TEST(CairoContextTest, KeptLayoutsStayWithinTheirBound) {
  CairoContext::forgetTextLayouts();
  CairoContext c(Size{100, 20}, 2);
  TextStyle style;
  style.font = Font::systemFont(14);
  style.numberOfLines = 1;
  const Rect box(0, 0, 100, 20);
  EXPECT_EQ(CairoContext::keptTextLayouts(), 0u);
  c.drawText("12.34", box, style);
  c.drawText("12.34", box, style);
  CairoContext(Size{100, 20}, 1).drawText("12.34", box, style);
  EXPECT_EQ(CairoContext::keptTextLayouts(), 1u) << "the same text is laid out once";
  c.drawText("12.34", Rect(0, 0, 50, 20), style);
  style.alignment = TextAlignment::Right;
  c.drawText("12.34", box, style);
  EXPECT_EQ(CairoContext::keptTextLayouts(), 3u) << "another width or alignment is another layout";
  c.drawText(std::string(2000, 'x'), box, style);
  c.drawAttributedText(AttributedString("12.34 runs"), box, style);
  EXPECT_EQ(CairoContext::keptTextLayouts(), 3u);
  for (size_t k = 0; k < CairoContext::kKeptTextLayouts * 2; ++k) {
    CairoContext picture(Size{100, 20}, 2);
    picture.drawText(std::to_string(k), box, style);
  }
  EXPECT_EQ(CairoContext::keptTextLayouts(), CairoContext::kKeptTextLayouts);
  CairoContext::forgetTextLayouts();
  EXPECT_EQ(CairoContext::keptTextLayouts(), 0u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A kept text that fits its rectangle with room to spare is drawn without the clip to it:
// the picture must be the one the clip gives. An attributed text is never kept and always
// clipped, so the same text drawn as one is the clipped picture to compare with.
TEST(CairoContextTest, TextsLeftUnclippedLookAsClipped) {
  struct Case {
    std::string name;
    std::string text;
    TextStyle style;
    Rect rect;
    AffineTransform transform;
    double scale = 2;
  };
  const auto style = [](double size, TextAlignment alignment, LineBreakMode mode) {
    TextStyle s;
    s.font = Font::systemFont(size);
    s.alignment = alignment;
    s.lineBreakMode = mode;
    s.numberOfLines = 1;
    s.color = Color::rgba(0.9, 0.2, 0.1);
    return s;
  };
  const TextStyle centred = style(15, TextAlignment::Center, LineBreakMode::TruncateTail);
  const TextStyle left = style(15, TextAlignment::Left, LineBreakMode::Clip);
  std::vector<Case> cases = {
      {"a price with room", "12.34", centred, {10, 10, 60, 24}, {}},
      {"a price in a box off the pixels", "12.34", centred, {10.3, 10.7, 60.4, 23.9}, {}},
      {"a name wider than its box", "演示股份有限公司演示", left, {10, 10, 50, 24}, {}},
      {"a name cut with an ellipsis", "演示股份有限公司演示", centred, {10, 10, 50, 24}, {}},
      {"a box lower than its glyphs", "演示12.34", centred, {10, 10, 80, 6}, {}},
      {"turned", "12.34", centred, {30, 10, 60, 24}, AffineTransform::rotation(0.3)},
      {"scaled", "12.34", centred, {10, 10, 60, 24}, AffineTransform::scale(1.5, 1.5)},
      {"mirrored", "12.34", centred, {-90, 10, 60, 24}, AffineTransform::scale(-1, 1)},
      {"at scale 3 off the pixels", "1.23%", centred, {10.1, 10.2, 50, 20.3}, {}, 3},
      {"at scale 1", "1.23%", centred, {10.5, 10.5, 50, 20}, {}, 1},
  };
  // Boxes that end within a pixel or two of the glyphs, at every eighth of a point: where
  // the glyphs come within half a pixel of the edge, the clip is needed.
  for (int i = 0; i < 16; ++i) {
    const double d = i * 0.125;
    cases.push_back({"tight, shifted " + std::to_string(d), "8.88", left, {10 + d, 10 + d, 30 + d, 19 + d}, {}});
    cases.push_back({"tight right, shifted " + std::to_string(d), "88.8",
                     style(15, TextAlignment::Right, LineBreakMode::Clip), {10 + d, 10, 30 - d, 18 + d}, {}});
    // A name whose first glyph starts a fraction of a point inside its box, as in a list.
    cases.push_back({"name at the left edge, shifted " + std::to_string(d), "演示股份001", left,
                     {10 + d, 10 + d / 2, 73, 19 - d}, {}});
    cases.push_back({"name at the left edge at scale 1, shifted " + std::to_string(d), "演示股份001", left,
                     {10 + d, 10, 73, 19}, {}, 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto draw = [&](bool asAttributed) {
      CairoContext context(Size{120, 60}, c.scale);
      context.fillRect(Rect(0, 0, 120, 60), Color::whiteColor());
      context.concat(c.transform);
      if (asAttributed) {
        context.drawAttributedText(AttributedString(c.text), c.rect, c.style);
      } else {
        context.drawText(c.text, c.rect, c.style);
      }
      return context.image();
    };
    draw(false);  // kept from here on
    const auto kept = draw(false);
    const auto clipped = draw(true);
    ASSERT_TRUE(kept && clipped);
    EXPECT_EQ(differingPixels(*kept, *clipped), 0);
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// An upright clip waits for the first drawing it would change. Each case is drawn twice:
// as it stands, and with every clip handed over at once (a clear line drawn right after it
// applies the clip and changes no pixel); the pictures must be the same.
TEST(CairoContextTest, ClipsThatWaitClipAsAtOnce) {
  struct Painter {
    CairoContext& c;
    bool atOnce;
    void clip(const Rect& r, double radius = 0) {
      c.clip(r, radius);
      if (atOnce) c.drawLine({0, 0}, {1, 1}, Color::clear(), 1);
    }
  };
  TextStyle price;
  price.font = Font::systemFont(15);
  price.alignment = TextAlignment::Center;
  price.numberOfLines = 1;
  price.color = Color::rgba(0.1, 0.3, 0.8);
  const Color red = Color::rgba(0.9, 0.1, 0.1);
  const Color halfGreen = Color::rgba(0.1, 0.8, 0.1, 0.5);
  struct Case {
    const char* name;
    std::function<void(Painter&)> draw;
    double scale = 2;
  };
  const Case cases[] = {
      {"a text well inside", [&](Painter& p) {
         p.clip(Rect(5, 5, 80, 30));
         p.c.drawText("12.34", Rect(10, 10, 60, 20), price);
       }},
      {"a text wider than the clip", [&](Painter& p) {
         p.clip(Rect(20.3, 5.2, 30.1, 30));
         p.c.drawText("12.34", Rect(10, 10, 60, 20), price);
       }},
      {"a text cut at the clip's foot", [&](Painter& p) {
         p.clip(Rect(5, 5, 80, 12.6));
         p.c.drawText("演示12.34", Rect(10, 6, 70, 20), price);
       }},
      {"fills inside, over and across the edge", [&](Painter& p) {
         p.clip(Rect(10.25, 10.75, 50, 30));
         p.c.fillRect(Rect(20, 20, 10, 10), red);
         p.c.fillRect(Rect(10.25, 10.75, 50, 30), halfGreen);
         p.c.fillRect(Rect(0, 25, 100, 5), red);
       }},
      {"a clip held by the next, one inside it, one across it", [&](Painter& p) {
         p.clip(Rect(10, 10, 60, 30));
         p.c.save();
         p.clip(Rect(0, 0, 100, 60));
         p.c.drawText("12.34", Rect(0, 0, 100, 20), price);
         p.clip(Rect(20.5, 12.5, 30, 20));
         p.c.fillRect(Rect(0, 0, 100, 18), red);
         p.clip(Rect(40, 0, 60, 60));
         p.c.drawText("88.88", Rect(20, 15, 60, 20), price);
         p.c.restore();
         p.c.fillRect(Rect(0, 30, 100, 20), halfGreen);
       }},
      {"a clip let go before it was needed", [&](Painter& p) {
         p.c.save();
         p.clip(Rect(30, 30, 5, 5));
         p.c.restore();
         p.c.drawText("12.34", Rect(10, 10, 60, 20), price);
       }},
      {"moved after the clip", [&](Painter& p) {
         p.clip(Rect(10, 10, 40, 30));
         p.c.translate(12.5, 3.25);
         p.c.drawText("12.34", Rect(0, 5, 60, 20), price);
         p.c.fillRect(Rect(0, 0, 10, 10), red);
       }},
      {"turned", [&](Painter& p) {
         p.c.concat(AffineTransform::rotation(0.2));
         p.clip(Rect(10, 5, 70, 25));
         p.c.drawText("12.34", Rect(10, 10, 60, 20), price);
         p.c.fillRect(Rect(10, 0, 20, 20), halfGreen);
       }},
      {"scaled off the pixels", [&](Painter& p) {
         p.c.concat(AffineTransform::scale(1.3, 1.3));
         p.clip(Rect(5.1, 5.1, 50, 22));
         p.c.drawText("1.23%", Rect(5, 6, 50, 20), price);
         p.c.fillRect(Rect(0, 20, 40, 20), red);
       }, 1.5},
      {"rounded and plain", [&](Painter& p) {
         p.clip(Rect(5, 5, 80, 40), 8);
         p.clip(Rect(10, 10, 70, 30));
         p.c.fillRect(Rect(0, 0, 100, 100), red);
         p.c.drawText("12.34", Rect(10, 10, 60, 20), price);
       }},
      {"through a group at half alpha", [&](Painter& p) {
         p.clip(Rect(15, 8, 50, 26));
         p.c.setAlpha(0.5);
         p.c.drawText("12.34", Rect(10, 10, 60, 20), price);
         p.c.fillRect(Rect(0, 20, 100, 20), red);
       }},
      {"blended hard", [&](Painter& p) {
         p.clip(Rect(5, 5, 80, 30));
         p.c.setBlendMode(BlendMode::HardLight);
         p.c.drawText("12.34", Rect(10, 10, 60, 20), price);
         p.c.fillRect(Rect(20, 20, 20, 5), halfGreen);
       }},
      {"crossing clips off the pixels, moved between them", [&](Painter& p) {
         p.clip(Rect(10.3, 4.7, 40.11, 30.2));
         p.c.translate(7.13, 2.9);
         p.clip(Rect(20.21, 0.37, 50.5, 20.03));
         p.c.fillRect(Rect(0, 0, 100, 100), halfGreen);
         p.c.drawText("演示12.34", Rect(15, 2, 60, 20), price);
       }, 1.5},
      {"three crossing clips, the last across the first two", [&](Painter& p) {
         p.clip(Rect(0.1, 0.1, 60.3, 40.3));
         p.clip(Rect(30.7, 10.9, 60, 30));
         p.c.translate(-3.3, 1.1);
         p.clip(Rect(20.01, 5.55, 20.2, 50));
         p.c.fillRect(Rect(0, 0, 100, 100), red);
         p.c.fillRect(Rect(25, 0, 100, 20), halfGreen);
       }, 3},
      {"crossing clips that leave nothing", [&](Painter& p) {
         p.clip(Rect(0, 0, 20, 20));
         p.clip(Rect(40, 30, 20, 20));
         p.c.fillRect(Rect(0, 0, 100, 100), red);
       }},
      {"a null clip hides all after it", [&](Painter& p) {
         p.clip(Rect(5, 5, 80, 30));
         p.clip(Rect::null());
         p.c.fillRect(Rect(0, 0, 100, 100), red);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto draw = [&](bool atOnce) {
      CairoContext context(Size{100, 50}, c.scale);
      context.fillRect(Rect(0, 0, 100, 50), Color::whiteColor());
      Painter p{context, atOnce};
      c.draw(p);
      return context.image();
    };
    draw(false);  // the texts kept from here on
    const auto waiting = draw(false);
    const auto atOnce = draw(true);
    ASSERT_TRUE(waiting && atOnce);
    EXPECT_EQ(differingPixels(*waiting, *atOnce), 0);
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Opaque fills on whole device pixels are set straight into the bitmap: the picture must be
// exactly Cairo's own fill of the same rectangles under the same clips, also where any of
// them leaves whole pixels (the fill then goes through Cairo) and under an alpha or blend.
TEST(CairoContextTest, OpaqueFillsSetStraightLookAsCairoFillsThem) {
  const Color grey(0.17, 0.18, 0.2);
  struct Case {
    const char* name;
    double scale;
    Point move;                // translation before the clips
    std::vector<Rect> clips;   // one after the other, each as the context takes it
    std::vector<Rect> rects;
    Color colour;
    double alpha;
    BlendMode blend;
  };
  const std::vector<Rect> lines{{0, 4, 50, 0.5}, {0, 19, 50, 0.5}, {0, 34, 50, 0.5}, {-5, 40, 80, 3}};
  const std::vector<Rect> bands{{0, 0, 60, 12}, {0, 12, 60, 12}, {2.5, 30, 20, 5}};
  const Case cases[] = {
      {"lines at scale 2 in a clip", 2, {0, 0}, {{1, 2, 45, 30}}, lines, grey, 1, BlendMode::Normal},
      {"moved, two clips that narrow", 2, {3, 1.5}, {{1, 2, 45, 30}, {4, 0, 20, 60}}, bands, grey, 1, BlendMode::Normal},
      {"two clips that cross", 2, {0, 0}, {{1, 2, 30, 30}, {10, 10, 40, 40}}, bands, Color::red(), 1, BlendMode::Normal},
      {"no clip, past the bitmap", 1, {-2, -3}, {}, bands, Color::blue(), 1, BlendMode::Normal},
      {"a clip across pixels", 1, {0, 0}, {{1.5, 2.25, 40, 30}}, bands, grey, 1, BlendMode::Normal},
      {"moved off the pixels", 2, {0.25, 0}, {{1, 2, 45, 30}}, lines, grey, 1, BlendMode::Normal},
      {"scale 1.5", 1.5, {0, 0}, {{2, 2, 40, 30}}, bands, grey, 1, BlendMode::Normal},
      {"scale 3", 3, {1, 1}, {{0, 0, 20, 20}}, lines, grey, 1, BlendMode::Normal},
      {"see-through colour", 2, {0, 0}, {{1, 2, 45, 30}}, bands, grey.withAlpha(0.5), 1, BlendMode::Normal},
      {"under an alpha", 2, {0, 0}, {{1, 2, 45, 30}}, bands, grey, 0.5, BlendMode::Normal},
      {"hard light", 2, {0, 0}, {{1, 2, 45, 30}}, bands, grey, 1, BlendMode::HardLight},
      {"all clipped away", 2, {0, 0}, {{1, 2, 5, 5}, {30, 30, 5, 5}}, lines, grey, 1, BlendMode::Normal},
  };
  const Size size{60, 44};
  const Color ground(0.9, 0.3, 0.7, 0.6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool together : {false, true}) {
      SCOPED_TRACE(together ? "fillRects" : "fillRect one by one");
      CairoContext context(size, c.scale);
      context.fillRect(Rect(0, 0, size.width, size.height), ground);
      context.save();
      context.translate(c.move.x, c.move.y);
      for (const Rect& clip : c.clips) context.clip(clip);
      context.setAlpha(c.alpha);
      context.setBlendMode(c.blend);
      if (together) {
        context.fillRects(c.rects, c.colour);
      } else {
        for (const Rect& r : c.rects) context.fillRect(r, c.colour);
      }
      context.restore();

      cairo_surface_t* surface = cairo_image_surface_create(
          CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size.width * c.scale)), static_cast<int>(std::ceil(size.height * c.scale)));
      cairo_t* cr = cairo_create(surface);
      cairo_scale(cr, c.scale, c.scale);
      cairosupport::setSource(cr, ground);
      cairo_rectangle(cr, 0, 0, size.width, size.height);
      cairo_fill(cr);
      cairo_translate(cr, c.move.x, c.move.y);
      for (const Rect& clip : c.clips) {
        cairo_rectangle(cr, clip.minX(), clip.minY(), clip.width(), clip.height());
        cairo_clip(cr);
      }
      if (c.blend == BlendMode::HardLight) cairo_set_operator(cr, CAIRO_OPERATOR_HARD_LIGHT);
      if (c.alpha < 1) {
        cairo_push_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      }
      const auto fill = [&](std::span<const Rect> rects) {
        for (const Rect& r : rects) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairosupport::setSource(cr, c.colour);
        cairo_fill(cr);
      };
      if (together) {
        fill(c.rects);
      } else {
        for (const Rect& r : c.rects) fill(std::span<const Rect>(&r, 1));
      }
      if (c.alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, c.alpha);
      }
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      const auto cairoOwn = cairosupport::imageFromSurface(surface, c.scale);
      cairo_surface_destroy(surface);
      EXPECT_EQ(differingPixels(*context.image(), *cairoOwn), 0);
    }
  }
}

}  // namespace
}  // namespace platform
