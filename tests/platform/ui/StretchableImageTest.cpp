/*
 * Checks how an image with caps is cut into fixed and stretching parts, and how those parts reach
 * the screen. Test images encode the column in red and the row in green, so the first pixel of a
 * slice tells which source region it was cut from. The slices are first compared directly with a
 * table, then the drawing paths are checked through recorded operations and rendered pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/CairoContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"

namespace platform {
namespace {

// An image whose every pixel column has its own colour (red = column index), opaque, so a
// part's source columns can be read back from its pixels.
std::shared_ptr<Image> columns(int width, int height, double scale) {
  // Rows follow one another from the top. Column and row take 8 bits each in the pixel, so neither
  // dimension may pass 256 or the values would run into the next channel.
  std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8;
  return Image::fromPixels(width, height, scale, std::move(argb));
}

// One expected slice: where it lands, in points, and the source region it shows, in pixels. The
// two units differ once the scale is not 1.
struct Part {
  Rect rect;
  int firstColumn;  // source pixel column the part starts at
  int firstRow;
  int pixelWidth;
  int pixelHeight;
};

TEST(StretchableImageTest, CapsCutTheImageIntoPartsPlacedOverTheRectangle) {
  struct Case {
    const char* why;
    int pixelWidth, pixelHeight;
    double scale;
    int leftCap, topCap;
    Rect into;
    std::vector<Part> parts;
  };
  // A cap keeps that many points at the left or top, stretches the next point and fixes the rest;
  // empty parts are left out. At scale 2, 20 pixels with cap 4 split into 8, 2 and 10 pixels, and
  // a width of 30 leaves 30 - 4 - 5 = 21 for the middle. A negative cap counts from the other
  // side. When 4 + 5 fixed points must fit into 4.5, both halve to 2 and 2.5 and the middle
  // vanishes.
  const Case cases[] = {
      {"left cap: fixed left, one stretching column, fixed right", 45, 10, 1, 44, 0, Rect(10, 5, 100, 10),
       {{Rect(10, 5, 44, 10), 0, 0, 44, 10}, {Rect(54, 5, 56, 10), 44, 0, 1, 10}}},
      {"negative cap keeps the right part fixed", 45, 10, 1, -44, 0, Rect(0, 0, 2100, 10),
       {{Rect(0, 0, 2056, 10), 0, 0, 1, 10}, {Rect(2056, 0, 44, 10), 1, 0, 44, 10}}},
      {"caps count in points at scale 2", 20, 8, 2, 4, 0, Rect(0, 0, 30, 4),
       {{Rect(0, 0, 4, 4), 0, 0, 8, 8}, {Rect(4, 0, 21, 4), 8, 0, 2, 8}, {Rect(25, 0, 5, 4), 10, 0, 10, 8}}},
      {"both caps: nine parts", 5, 5, 1, 2, 2, Rect(0, 0, 10, 8),
       {{Rect(0, 0, 2, 2), 0, 0, 2, 2}, {Rect(2, 0, 6, 2), 2, 0, 1, 2}, {Rect(8, 0, 2, 2), 3, 0, 2, 2},
        {Rect(0, 2, 2, 4), 0, 2, 2, 1}, {Rect(2, 2, 6, 4), 2, 2, 1, 1}, {Rect(8, 2, 2, 4), 3, 2, 2, 1},
        {Rect(0, 6, 2, 2), 0, 3, 2, 2}, {Rect(2, 6, 6, 2), 2, 3, 1, 2}, {Rect(8, 6, 2, 2), 3, 3, 2, 2}}},
      {"top cap only: three rows", 4, 5, 1, 0, 1, Rect(0, 0, 4, 20),
       {{Rect(0, 0, 4, 1), 0, 0, 4, 1}, {Rect(0, 1, 4, 16), 0, 1, 4, 1}, {Rect(0, 17, 4, 3), 0, 2, 4, 3}}},
      {"a narrower rectangle shrinks the fixed parts alike", 10, 2, 1, 4, 0, Rect(0, 0, 4.5, 2),
       {{Rect(0, 0, 2, 2), 0, 0, 4, 2}, {Rect(2, 0, 2.5, 2), 5, 0, 5, 2}}},
      {"a cap beyond the image is cut to it", 6, 2, 1, 50, 0, Rect(0, 0, 12, 2),
       {{Rect(0, 0, 5, 2), 0, 0, 5, 2}, {Rect(5, 0, 7, 2), 5, 0, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto image = columns(c.pixelWidth, c.pixelHeight, c.scale)->stretchableImage(c.leftCap, c.topCap);
    ASSERT_TRUE(image->isStretchable());
    // The caps read back as they were given, even -44 or 50 on an image 6 wide; the cut to the
    // image shows only in the slices.
    EXPECT_EQ(image->leftCapWidth(), c.leftCap);
    EXPECT_EQ(image->topCapHeight(), c.topCap);
    EXPECT_EQ(image->size(), columns(c.pixelWidth, c.pixelHeight, c.scale)->size());
    const auto slices = image->slicesFor(c.into);
    // Slices come row by row from the top, left to right within a row. The count must match before
    // the loop indexes the expected parts.
    ASSERT_EQ(slices.size(), c.parts.size());
    for (size_t i = 0; i < slices.size(); ++i) {
      SCOPED_TRACE(i);
      const Part& want = c.parts[i];
      EXPECT_EQ(slices[i].rect, want.rect);
      ASSERT_TRUE(slices[i].part);
      EXPECT_EQ(slices[i].part->pixelWidth(), want.pixelWidth);
      EXPECT_EQ(slices[i].part->pixelHeight(), want.pixelHeight);
      EXPECT_EQ(slices[i].part->scale(), c.scale);
      const Image::Pixel first = slices[i].part->pixelAt(0, 0);
      EXPECT_EQ(first.r, want.firstColumn);
      EXPECT_EQ(first.g, want.firstRow);
    }
  }
}

TEST(StretchableImageTest, WithoutCapsTheImageIsDrawnWhole) {
  const auto plain = columns(8, 4, 2);
  // Caps of 0 and 0 must behave like no caps at all: one operation with the image itself, not a
  // slice of it.
  for (const auto& image : {std::shared_ptr<const Image>(plain), std::shared_ptr<const Image>(plain->stretchableImage(0, 0))}) {
    EXPECT_FALSE(image->isStretchable());
    RecordingContext context;
    drawImage(context, *image, Rect(1, 2, 40, 9));
    const auto ops = context.operationsOf(RecordingContext::Kind::Image);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].image, image.get());
    EXPECT_EQ(ops[0].rect, Rect(1, 2, 40, 9));
  }
}

TEST(StretchableImageTest, ImageViewDrawsTheSlicesAndTheCapsStayUnscaled) {
  // Left 3 pixels black, one grey column, right 2 pixels white; drawn 20 wide at scale 1.
  std::vector<uint32_t> argb;
  for (int y = 0; y < 2; ++y)
    for (uint32_t v : {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF808080u, 0xFFFFFFFFu, 0xFFFFFFFFu}) argb.push_back(v);
  auto image = Image::fromPixels(6, 2, 1, std::move(argb))->stretchableImage(3, 0);
  auto view = View::create<ImageView>(Rect(0, 0, 20, 2));
  view->setImage(image);

  RecordingContext recording;
  drawViewTree(*view, recording);
  // With a left cap of 3 the right part is 6 - 3 - 1 = 2 wide, so the view gets black at 0-3, grey
  // at 3-18 and white at 18-20.
  EXPECT_EQ(recording.operationsOf(RecordingContext::Kind::Image).size(), 3u);

  const auto picture = renderToImage(*view, 1);
  ASSERT_TRUE(picture);
  // Samples the last black column, two grey ones well apart and both white ones. Scaling the whole
  // image to 20 instead would have spread black to about x = 10.
  EXPECT_EQ(picture->pixelAt(2, 1), (Image::Pixel{0, 0, 0, 255}));
  EXPECT_EQ(picture->pixelAt(4, 1), (Image::Pixel{128, 128, 128, 255}));
  EXPECT_EQ(picture->pixelAt(16, 1), (Image::Pixel{128, 128, 128, 255}));
  EXPECT_EQ(picture->pixelAt(18, 1), (Image::Pixel{255, 255, 255, 255}));
  EXPECT_EQ(picture->pixelAt(19, 0), (Image::Pixel{255, 255, 255, 255}));
}

}  // namespace
}  // namespace platform
