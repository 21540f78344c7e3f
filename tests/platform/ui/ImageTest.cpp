#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include "platform/core/AppFolders.h"
#include "platform/ui/Environment.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

TEST(ImageTest, ScaleComesFromTheFileName) {
  struct Case {
    const char* path;
    double scale;
  };
  const Case cases[] = {
      {"icon.png", 1},           {"icon@2x.png", 2},      {"icon@3x.png", 3},          {"bg.9@2x.png", 2},
      {"dir@2x/icon.png", 1},    {"a/b/icon@2x", 2},      {"icon@2x.9.png", 1},        {"@2x.png", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Image::scaleFromFileName(c.path), c.scale);
  }
}

TEST(ImageTest, ColourImagesRoundTripThroughPngFiles) {
  const auto image = Image::withColor(Color(1, 0, 0, 0.5), Size{2, 1}, 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 4);
  EXPECT_EQ(image->pixelHeight(), 2);
  EXPECT_EQ(image->size(), (Size{2, 1}));
  const Image::Pixel half = image->pixelAt(3, 1);
  EXPECT_EQ(half.r, 255);
  EXPECT_EQ(half.g, 0);
  EXPECT_NEAR(half.a, 128, 1);
  EXPECT_EQ(image->pixelAt(4, 0), Image::Pixel{}) << "outside the image is transparent";

  testsupport::TempFolder folder;
  const std::string path = folder.file("dot@2x.png");
  ASSERT_TRUE(image->writePNG(path));
  const auto loaded = Image::fromFile(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->scale(), 2);
  EXPECT_EQ(loaded->size(), (Size{2, 1}));
  EXPECT_EQ(loaded->pixelAt(3, 1), half);

  const auto fromBytes = Image::fromData(image->pngData());
  ASSERT_TRUE(fromBytes);
  EXPECT_EQ(fromBytes->scale(), 1);
  EXPECT_EQ(fromBytes->size(), (Size{4, 2}));
  EXPECT_EQ(Image::withColor(Color::red())->size(), (Size{1, 1})) << "the one-pixel colour image";
}

TEST(ImageTest, PngsWithoutAlphaReadAsOpaque) {
  // Two pixels, red and blue, as 8-bit RGB with no alpha channel.
  const Data rgb = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                    0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                    0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                    0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04, 0xff, 0x01, 0x07, 0x00, 0x01, 0xff, 0xe2, 0x23,
                    0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  const auto image = Image::fromData(rgb);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 2);
  EXPECT_EQ(image->pixelAt(0, 0), (Image::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(image->pixelAt(1, 0), (Image::Pixel{0, 0, 255, 255}));
}

TEST(ImageTest, RefusesWhatIsNoPngOrTooLarge) {
  EXPECT_FALSE(Image::fromData(Data{}));
  EXPECT_FALSE(Image::fromData(Data{'n', 'o', 't', ' ', 'p', 'n', 'g'}));
  // A valid signature and an IHDR claiming 100000 x 100000 pixels: refused before decoding.
  const Data huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                     0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0, 8, 6, 0, 0, 0};
  EXPECT_FALSE(Image::fromData(huge));
  Data truncated = Image::withColor(Color::blue())->pngData();
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(Image::fromData(truncated));
  EXPECT_FALSE(Image::fromFile("/nonexistent/icon.png"));
  EXPECT_FALSE(Image::fromPixels(2, 2, 1, std::vector<uint32_t>(3)));
}

TEST(ImageTest, NamedLookupPrefersTheScreensScaleAndCaches) {
  testsupport::TempFolder bundle;
  ASSERT_TRUE(Image::withColor(Color::red(), {2, 2}, 1)->writePNG(bundle.file("icon.png")));
  ASSERT_TRUE(Image::withColor(Color::blue(), {2, 2}, 2)->writePNG(bundle.file("icon@2x.png")));
  ASSERT_TRUE(Image::withColor(Color::green(), {3, 3}, 1)->writePNG(bundle.file("only1x.png")));
  AppFolders::setMainBundle(bundle.path());
  Image::clearNamedCache();

  {
    Environment retina;
    retina.screenScale = 2;
    Environment::Scope scope(retina);
    const auto icon = Image::named("icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->scale(), 2);
    EXPECT_EQ(icon->size(), (Size{2, 2}));
    EXPECT_EQ(Image::named("icon.png"), icon) << "a name without extension means png; cached";
    ASSERT_TRUE(Image::named("only1x"));
    EXPECT_EQ(Image::named("only1x")->scale(), 1);
    EXPECT_FALSE(Image::named("missing"));
    EXPECT_FALSE(Image::named(""));
  }
  Image::clearNamedCache();
  {
    Environment plain;
    plain.screenScale = 1;
    Environment::Scope scope(plain);
    ASSERT_TRUE(Image::named("icon"));
    EXPECT_EQ(Image::named("icon")->scale(), 1);
  }
  Image::clearNamedCache();
  AppFolders::reset();
}

}  // namespace
}  // namespace platform
