#include "platform/ui/GifImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/FileUtil.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::Color;
using platform::Data;
using platform::GifFrame;
using platform::GifImage;
using platform::Image;

std::shared_ptr<Image> solid(const Color& color, platform::Size size = {4, 3}) {
  return Image::withColor(color, size, 1);
}

// Three frames of red, green and blue with their own delays.
Data threeFrames() {
  return GifImage::encode({{solid(Color::rgba(1, 0, 0)), 0.1},
                           {solid(Color::rgba(0, 1, 0)), 0.25},
                           {solid(Color::rgba(0, 0, 1)), 1.0}});
}

// The smallest GIF there is: one white pixel, no control block (so no delay).
const Data kOnePixelGif = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                           ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};

TEST(GifImageTest, FramesComeWithTheirDelaysAndColours) {
  const Data bytes = threeFrames();
  ASSERT_FALSE(bytes.empty());
  const auto frames = GifImage::decode(bytes);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 3u);
  const double delays[] = {0.1, 0.25, 1.0};
  const Image::Pixel colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ((*frames)[i].delay, delays[i]);
    ASSERT_TRUE((*frames)[i].image);
    EXPECT_EQ((*frames)[i].image->pixelWidth(), 4);
    EXPECT_EQ((*frames)[i].image->pixelHeight(), 3);
    EXPECT_EQ((*frames)[i].image->pixelAt(0, 0), colours[i]);
    EXPECT_EQ((*frames)[i].image->pixelAt(3, 2), colours[i]);
  }
}

TEST(GifImageTest, AFrameWithoutControlBlockHasNoDelay) {
  const auto frames = GifImage::decode(kOnePixelGif);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ((*frames)[0].delay, 0);
  EXPECT_EQ((*frames)[0].image->pixelAt(0, 0), (Image::Pixel{255, 255, 255, 255}));
}

TEST(GifImageTest, BrokenFilesGiveNothing) {
  const Data good = threeFrames();
  Data huge = kOnePixelGif;
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;  // 65535 x 65535
  Data noMap = kOnePixelGif;
  noMap[10] = 0;  // no global colour table, and the frame has none either
  noMap.erase(noMap.begin() + 13, noMap.begin() + 19);
  Data badCode = kOnePixelGif;
  badCode[29] = 12;  // LZW minimum code size beyond 8 bits
  Data png = solid(Color::whiteColor())->pngData();
  const struct {
    const char* name;
    Data bytes;
  } cases[] = {
      {"empty", {}},
      {"header only", Data{'G', 'I', 'F', '8', '9', 'a'}},
      {"truncated", Data(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"cut before the trailer of the first frame", Data(kOnePixelGif.begin(), kOnePixelGif.end() - 4)},
      {"not a GIF", png},
      {"garbage after the signature", Data{'G', 'I', 'F', '8', '9', 'a', 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {"screen too large", huge},
      {"no colour table", noMap},
      {"bad code size", badCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(GifImage::decode(c.bytes));
  }
}

TEST(GifImageTest, FilesTakeTheirScaleFromTheName) {
  testsupport::TempFolder folder;
  const std::string plain = folder.file("walk.gif");
  const std::string doubled = folder.file("walk@2x.gif");
  const Data bytes = threeFrames();
  ASSERT_TRUE(platform::FileUtil::writeAtomically(plain, bytes));
  ASSERT_TRUE(platform::FileUtil::writeAtomically(doubled, bytes));
  const auto one = GifImage::fromFile(plain);
  const auto two = GifImage::fromFile(doubled);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->front().image->size(), (platform::Size{4, 3}));
  EXPECT_EQ(two->front().image->size(), (platform::Size{2, 1.5}));
  EXPECT_FALSE(GifImage::fromFile(folder.file("missing.gif")));
}

TEST(GifImageTest, EncodingRefusesFramesOfDifferentSizes) {
  EXPECT_TRUE(GifImage::encode({}).empty());
  EXPECT_TRUE(GifImage::encode({{solid(Color::black()), 0.1}, {solid(Color::black(), {2, 2}), 0.1}}).empty());
}

}  // namespace
