#include "platform/ui/GifImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// Writes GIF files record by record, so a test can ask for what an encoder would not make:
// frames placed anywhere, larger than the screen, disposal and transparency of its choice.
// Four colours: 0 red, 1 green, 2 blue, 3 white. The pixel codes are written three bits
// wide with a clear code before every two, so the code width never grows.
class GifWriter {
 public:
  enum Disposal { kKeep = 1, kBackground = 2, kPrevious = 3 };

  GifWriter(int width, int height) {
    append("GIF89a");
    le16(width);
    le16(height);
    out_.insert(out_.end(), {0x81, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  }
  GifWriter& control(int disposal, int delayHundredths = 0, int transparent = -1) {
    out_.insert(out_.end(), {0x21, 0xF9, 4, uint8_t((disposal << 2) | (transparent >= 0 ? 1 : 0))});
    le16(delayHundredths);
    out_.insert(out_.end(), {uint8_t(transparent >= 0 ? transparent : 0), 0});
    return *this;
  }
  // `rows` of colour indices, written in the order given (an interlaced frame's caller
  // gives them in the file's pass order).
  GifWriter& frame(int left, int top, int width, int height, const std::vector<uint8_t>& pixels,
                   bool interlaced = false) {
    out_.push_back(',');
    le16(left);
    le16(top);
    le16(width);
    le16(height);
    out_.push_back(interlaced ? 0x40 : 0);
    out_.push_back(2);  // LZW minimum code size
    std::vector<uint8_t> codes;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t code) {
      bits |= code << count;
      count += 3;
      while (count >= 8) {
        codes.push_back(uint8_t(bits));
        bits >>= 8;
        count -= 8;
      }
    };
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i % 2 == 0) put(4);
      put(pixels[i]);
    }
    put(5);
    if (count > 0) codes.push_back(uint8_t(bits));
    for (size_t at = 0; at < codes.size(); at += 255) {
      const size_t n = std::min<size_t>(255, codes.size() - at);
      out_.push_back(uint8_t(n));
      out_.insert(out_.end(), codes.begin() + long(at), codes.begin() + long(at + n));
    }
    out_.push_back(0);
    return *this;
  }
  Data done() const {
    Data out = out_;
    out.push_back(';');
    return out;
  }

 private:
  void append(const char* s) { out_.insert(out_.end(), s, s + std::strlen(s)); }
  void le16(int v) { out_.insert(out_.end(), {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)}); }
  Data out_;
};

const Image::Pixel kRed{255, 0, 0, 255};
const Image::Pixel kGreen{0, 255, 0, 255};
const Image::Pixel kBlue{0, 0, 255, 255};
const Image::Pixel kWhite{255, 255, 255, 255};
const Image::Pixel kClear{};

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

TEST(GifImageTest, TheWriterInTheseTestsMakesFilesThatDecode) {
  const Data bytes = GifWriter(3, 1).frame(0, 0, 3, 1, {0, 1, 2}).done();
  const auto frames = GifImage::decode(bytes);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ((*frames)[0].image->pixelAt(0, 0), kRed);
  EXPECT_EQ((*frames)[0].image->pixelAt(1, 0), kGreen);
  EXPECT_EQ((*frames)[0].image->pixelAt(2, 0), kBlue);
}

// Each frame shows what the earlier ones left: kept, cleared to nothing, or put back as it
// was before them; transparent pixels show what lies under them.
TEST(GifImageTest, FramesComposeOverWhatEarlierFramesLeft) {
  GifWriter gif(4, 2);
  gif.control(GifWriter::kKeep, 10).frame(0, 0, 4, 2, {0, 0, 0, 0, 0, 0, 0, 0});  // all red
  gif.control(GifWriter::kPrevious, 20, 3).frame(1, 0, 2, 1, {1, 3});            // green, see-through
  gif.control(GifWriter::kBackground, 30).frame(3, 1, 1, 1, {2});                // blue corner
  gif.control(GifWriter::kKeep, 40).frame(0, 0, 1, 1, {3});                      // white corner
  const auto frames = GifImage::decode(gif.done());
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 4u);
  const struct {
    const char* why;
    Image::Pixel row0[4];
    Image::Pixel row1[4];
  } want[] = {
      {"the first frame fills the screen", {kRed, kRed, kRed, kRed}, {kRed, kRed, kRed, kRed}},
      {"a transparent pixel shows the red under it", {kRed, kGreen, kRed, kRed}, {kRed, kRed, kRed, kRed}},
      {"the green frame was put back to what it covered", {kRed, kRed, kRed, kRed}, {kRed, kRed, kRed, kBlue}},
      {"the blue frame was cleared to nothing", {kWhite, kRed, kRed, kRed}, {kRed, kRed, kRed, kClear}},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(want[i].why);
    EXPECT_DOUBLE_EQ((*frames)[i].delay, 0.1 * double(i + 1));
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ((*frames)[i].image->pixelAt(x, 0), want[i].row0[x]) << "x " << x;
      EXPECT_EQ((*frames)[i].image->pixelAt(x, 1), want[i].row1[x]) << "x " << x;
    }
  }
}

TEST(GifImageTest, FramesPartlyOffTheScreenAreCutToIt) {
  const Data bytes = GifWriter(2, 2).frame(1, 1, 2, 2, {1, 2, 2, 2}).done();
  const auto frames = GifImage::decode(bytes);
  ASSERT_TRUE(frames);
  EXPECT_EQ((*frames)[0].image->pixelAt(1, 1), kGreen);
  EXPECT_EQ((*frames)[0].image->pixelAt(0, 0), kClear);
  EXPECT_EQ((*frames)[0].image->pixelWidth(), 2);
}

TEST(GifImageTest, InterlacedRowsLandInTheirPlaces) {
  // Ten rows, row y coloured y % 3, stored in the four passes of an interlaced frame.
  std::vector<uint8_t> stored;
  for (int y : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}) stored.push_back(uint8_t(y % 3));
  const auto frames = GifImage::decode(GifWriter(1, 10).frame(0, 0, 1, 10, stored, true).done());
  ASSERT_TRUE(frames);
  const Image::Pixel colours[] = {kRed, kGreen, kBlue};
  for (int y = 0; y < 10; ++y) EXPECT_EQ((*frames)[0].image->pixelAt(0, y), colours[y % 3]) << "row " << y;
}

// Files whose frames would make too many pixels are refused from their descriptors alone;
// the pixel data of these need not even be there.
TEST(GifImageTest, FilesAskingForTooManyPixelsAreRefused) {
  auto manyFrames = [](size_t n) {
    GifWriter gif(1, 1);
    for (size_t i = 0; i < n; ++i) gif.frame(0, 0, 1, 1, {uint8_t(i % 4)});
    return gif.done();
  };
  // A screen of 4096 x 4096: each frame makes a picture that size however small it is.
  auto framesOnABigScreen = [](int n) {
    GifWriter gif(4096, 4096);
    for (int i = 0; i < n; ++i) gif.frame(0, 0, 1, 1, {1});
    return gif.done();
  };
  const struct {
    const char* why;
    Data bytes;
    bool decodes;
  } cases[] = {
      {"a 46340 x 46340 frame on a 1 x 1 screen", GifWriter(1, 1).frame(0, 0, 46340, 46340, {0}).done(), false},
      {"two such frames", GifWriter(1, 1).frame(0, 0, 46340, 46340, {0}).frame(0, 0, 46340, 46340, {0}).done(),
       false},
      {"a frame one row over the pixel cap", GifWriter(1, 1).frame(0, 0, 8192, 8193, {0}).done(), false},
      {"as many frames as allowed", manyFrames(GifImage::kMaxFrames), true},
      {"one frame more than allowed", manyFrames(GifImage::kMaxFrames + 1), false},
      {"four pictures and their frames go over the total", framesOnABigScreen(4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto frames = GifImage::decode(c.bytes);
    EXPECT_EQ(frames.has_value(), c.decodes);
  }
}

TEST(GifImageTest, AFileCutAnywhereGivesNothing) {
  const Data whole = GifWriter(2, 2)
                         .control(GifWriter::kKeep, 5, 3)
                         .frame(0, 0, 2, 2, {0, 1, 2, 3})
                         .control(GifWriter::kPrevious, 5)
                         .frame(1, 1, 1, 1, {2})
                         .done();
  ASSERT_TRUE(GifImage::decode(whole));
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(GifImage::decode(Data(whole.begin(), whole.begin() + long(n))));
  }
}

}  // namespace
