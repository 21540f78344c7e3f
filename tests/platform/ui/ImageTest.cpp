/*
 * Checks PNG reading and writing, the scale taken from a file name, and the lookup of named images
 * for a screen's scale. Many of the PNGs are assembled in memory: chunk() and ihdr() make the
 * parts, pngOf() joins them around compressed rows, and bytesOf() turns the result into what
 * Image::fromData() takes. Input that is refused must give a null image, not a partial one. The
 * lookup test changes the main bundle and the image cache, which outlive a single test, so it
 * resets both at its end.
 */
#include "platform/ui/Image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "platform/core/AppFolders.h"
#include "platform/ui/Environment.h"
#include "tests/support/PngBytes.h"
#include "tests/support/ProcessPeak.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

// ------------------------------------------------------------------ PNGs made here

using testsupport::deflated;
using testsupport::kPngSignature;
using testsupport::be32;

std::string chunk(const std::string& type, const std::string& data) { return testsupport::pngChunk(type, data); }
// `depth` is the number of bits per sample and `colour` the PNG colour type: 0 grey, 2 RGB, 3
// palette, 4 grey with alpha, 6 RGBA.
std::string ihdr(uint32_t width, uint32_t height, int depth, int colour, bool interlaced = false) {
  return testsupport::pngHeader(width, height, depth, colour, interlaced);
}

Data bytesOf(const std::string& text) { return Data(text.begin(), text.end()); }

// A PNG of the header's kind from its raw rows (each with its filter byte), with `extra`
// chunks between the header and the image data.
Data pngOf(const std::string& header, const std::string& rows, const std::string& extra = "") {
  // `extra` goes before the image data because a palette (PLTE) and transparency (tRNS) must be
  // known by the time the pixels are read.
  return bytesOf(kPngSignature + header + extra + chunk("IDAT", deflated(rows)) + chunk("IEND", ""));
}

using testsupport::residentBytes;
size_t peakBytes() { return testsupport::peakResidentBytes(); }
void resetPeak() { testsupport::resetPeakResident(); }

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
  // 2 x 1 points at scale 2 make 4 x 2 pixels, while size() still reports points.
  const auto image = Image::withColor(Color(1, 0, 0, 0.5), Size{2, 1}, 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 4);
  EXPECT_EQ(image->pixelHeight(), 2);
  EXPECT_EQ(image->size(), (Size{2, 1}));
  const Image::Pixel half = image->pixelAt(3, 1);
  EXPECT_EQ(half.r, 255);
  EXPECT_EQ(half.g, 0);
  // An alpha of 0.5 is 127.5 out of 255, so either rounding passes. Red reads as 255 above because
  // pixelAt() returns colours that are not multiplied by alpha.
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

  // Bytes carry no file name to take a scale from, so the scale is 1 and the same 4 x 2 pixels now
  // measure 4 x 2 points.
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
  // A 2 x 2 image needs four pixels, so three are refused.
  EXPECT_FALSE(Image::fromPixels(2, 2, 1, std::vector<uint32_t>(3)));
}

TEST(ImageTest, EveryKindOfPngDecodesToTheSamePixels) {
  using P = Image::Pixel;
  struct Case {
    const char* why;
    Data png;
    std::vector<P> want;  // the first row, left to right
  };
  // Two palette entries, red and blue. The explicit length is needed because a string built from
  // the bare literal would stop at its first zero byte; the row strings below give theirs for the
  // same reason.
  const std::string plte = chunk("PLTE", std::string("\xff\x00\x00\x00\x00\xff", 6));
  // The first byte of each row is its filter type, 0 for none, and samples are packed from the
  // high bit down. At 1 bit, 0x80 starts with 1, 0: white, then black. At 2 bits, 0x10 starts with
  // 00, 01: palette entries 0 and 1. For grey, tRNS names the one value that turns transparent (16
  // here); for a palette it lists an alpha for each entry.
  const Case kCases[] = {
      {"grey, 1 bit", pngOf(ihdr(2, 1, 1, 0), std::string("\x00\x80", 2)), {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"grey, 4 bits", pngOf(ihdr(2, 1, 4, 0), std::string("\x00\xf0", 2)), {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"grey, 16 bits", pngOf(ihdr(1, 1, 16, 0), std::string("\x00\x80\x7f", 3)), {{128, 128, 128, 255}}},
      {"grey with a transparent value", pngOf(ihdr(2, 1, 8, 0), std::string("\x00\x10\x20", 3), chunk("tRNS", std::string("\x00\x10", 2))),
       {{0, 0, 0, 0}, {32, 32, 32, 255}}},
      {"grey and alpha", pngOf(ihdr(1, 1, 8, 4), std::string("\x00\xff\x80", 3)), {{255, 255, 255, 128}}},
      {"RGB, 16 bits", pngOf(ihdr(1, 1, 16, 2), std::string("\x00\xff\xff\x00\x00\x80\x00", 7)), {{255, 0, 128, 255}}},
      {"palette with alpha", pngOf(ihdr(2, 1, 8, 3), std::string("\x00\x00\x01", 3), plte + chunk("tRNS", "\xff\x40")),
       {{255, 0, 0, 255}, {0, 0, 255, 64}}},
      {"palette, 2 bits", pngOf(ihdr(2, 1, 2, 3), std::string("\x00\x10", 2), plte), {{255, 0, 0, 255}, {0, 0, 255, 255}}},
      {"RGBA, half transparent", pngOf(ihdr(1, 1, 8, 6), std::string("\x00\xff\x00\x00\x80", 5)), {{255, 0, 0, 128}}},
      {"RGBA, 16 bits", pngOf(ihdr(1, 1, 16, 6), std::string("\x00\x00\x00\xff\xff\x00\x00\xff\xff", 9)), {{0, 255, 0, 255}}},
      // Two pixels interlaced: the first in the first pass, the second in the sixth.
      {"interlaced RGB", pngOf(ihdr(2, 1, 8, 2, true), std::string("\x00\xff\x00\x00\x00\x00\x00\xff", 8)),
       {{255, 0, 0, 255}, {0, 0, 255, 255}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto image = Image::fromData(c.png);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), static_cast<int>(c.want.size()));
    for (size_t x = 0; x < c.want.size(); ++x) {
      const P got = image->pixelAt(static_cast<int>(x), 0);
      // Kept premultiplied: a colour under partial alpha comes back within one step.
      EXPECT_NEAR(got.r, c.want[x].r, 1);
      EXPECT_NEAR(got.g, c.want[x].g, 1);
      EXPECT_NEAR(got.b, c.want[x].b, 1);
      // Premultiplying changes only the colours, so alpha has to match exactly.
      EXPECT_EQ(got.a, c.want[x].a);
    }
  }
}

// One blue pixel, as RGB rows.
const std::string kBlueRow("\x00\x00\x00\xff", 4);

// A zlib stream of the row that first runs through `blocks` empty blocks with fixed codes
// (ten bits each, making nothing): image data far past what the picture needs.
std::string paddedStream(const std::string& row, size_t blocks) {
  std::string bits;  // one char per bit, first bit first
  // Read in order, the ten bits are 0 for "not last", 1 and 0 for block type 01 with its low bit
  // first, and seven zeros, the end-of-block code of the fixed table.
  for (size_t i = 0; i < blocks; ++i) bits += "0100000000";  // not last, fixed codes, end of block
  std::string out = "\x78\x01";
  // Deflate fills each byte from its low bit up. Bits left over after the loop stay in `byte` and
  // `used`, and the last block's header continues from there. Eight blocks are 80 bits, exactly
  // ten bytes, so nothing is left over.
  uint8_t byte = 0;
  int used = 0;
  for (char bit : bits) {
    byte |= static_cast<uint8_t>((bit - '0') << used);
    if (++used == 8) {
      out += static_cast<char>(byte);
      byte = 0;
      used = 0;
    }
  }
  // Then the last block, stored: its header bits, padding to the byte, its length and the row.
  byte |= static_cast<uint8_t>(1 << used);  // last; type 00 stored
  out += static_cast<char>(byte);
  // The header takes three bits from position `used`. From 5 they just fill the byte; from 6 or 7
  // they spill into another one, which must exist before the byte-aligned length.
  if (used > 5) out += '\0';  // the block's type ran into the next byte
  // A stored block gives its length and then the complement, both 16 bits with the low byte first:
  // 4 bytes of row become 04 00 fb ff. The row must therefore stay below 65536 bytes.
  const uint16_t n = static_cast<uint16_t>(row.size());
  out += static_cast<char>(n & 0xff);
  out += static_cast<char>(n >> 8);
  out += static_cast<char>(~n & 0xff);
  out += static_cast<char>((~n >> 8) & 0xff);
  out += row;
  // The checksum covers the uncompressed data, which is the row alone because the empty blocks
  // produce nothing. Unlike the block length, it is stored with its high byte first.
  const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(row.data()), static_cast<uInt>(row.size()));
  return out + be32(static_cast<uint32_t>(adler));
}

TEST(ImageTest, ReadsOnlyTheChunksDrawingNeedsAndNoMoreImageDataThanThePixels) {
  const std::string header = ihdr(1, 1, 8, 2);
  const std::string idat = chunk("IDAT", deflated(kBlueRow));
  const std::string end = chunk("IEND", "");
  std::string badCrc = chunk("tEXt", std::string("Comment\0x", 9));
  // A chunk ends with its CRC, so flipping a bit in the last byte spoils the CRC and leaves the
  // data intact.
  badCrc.back() ^= 1;
  std::string badIdatCrc = idat;
  badIdatCrc.back() ^= 1;
  const std::string stream = deflated(kBlueRow);
  std::string split;
  // Each byte of the stream gets a chunk of its own, so the reader has to join them before the
  // data makes sense.
  for (char byte : stream) split += chunk("IDAT", std::string(1, byte));
  struct Case {
    const char* why;
    std::string png;
    bool decodes;
  };
  // A lower-case first letter marks a chunk as optional. Such chunks are skipped here even when
  // their CRC or compressed text is broken, but their claimed length must still fit the file. An
  // unknown chunk with an upper-case first letter refuses the file, as does damaged image data.
  // Padding inside the stream is tolerated in small amounts: 8 empty blocks add 10 bytes and pass,
  // 8000 add 10,000 and fail. Bytes after the finished stream do no harm, while zeros in front of
  // it are no zlib header.
  const Case kCases[] = {
      {"text, compressed text, a profile and an unknown chunk before the image",
       header + chunk("tEXt", std::string("Title\0x", 7)) + chunk("zTXt", std::string("T\0\0", 3) + deflated("text")) +
           chunk("iTXt", std::string("T\0\1\0\0\0", 6) + deflated("text")) + chunk("iCCP", std::string("p\0\0", 3) + deflated("icc")) +
           chunk("quIr", "xyz") + idat + end,
       true},
      {"a text chunk whose CRC is wrong: never read", header + badCrc + idat + end, true},
      {"a text chunk whose compressed text is no zlib stream", header + chunk("zTXt", std::string("T\0\0garbage", 10)) + idat + end, true},
      {"the image data in one-byte chunks", header + split + end, true},
      {"text after the image", header + idat + chunk("tEXt", std::string("T\0x", 3)) + end, true},
      {"a critical chunk no reader knows", header + chunk("CRIT", "x") + idat + end, false},
      {"image data whose CRC is wrong", header + badIdatCrc + end, false},
      {"a chunk claiming more than 2^31 bytes", header + be32(0x80000000u) + "tEXt" + idat + end, false},
      {"a text chunk running past the end", header + be32(1000) + "tEXt" + "short", false},
      {"image data padded far past one pixel's need", header + chunk("IDAT", paddedStream(kBlueRow, 8000)) + end, false},
      {"the same padding, a little of it", header + chunk("IDAT", paddedStream(kBlueRow, 8)) + end, true},
      {"a megabyte more image data after the whole stream: never read", header + idat + chunk("IDAT", std::string(1 << 20, '\0')) + end,
       true},
      {"a megabyte of image data before the stream", header + chunk("IDAT", std::string(1 << 20, '\0')) + idat + end, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto image = Image::fromData(bytesOf(kPngSignature + c.png));
    EXPECT_EQ(image != nullptr, c.decodes);
    if (image) {
      EXPECT_EQ(image->pixelAt(0, 0), (Image::Pixel{0, 0, 255, 255}));
    }
  }
}

// Compressed text chunks of almost 8 MB each once inflated, as many as a reader would keep:
// never inflated, so decoding the one pixel costs no more than the file.
TEST(ImageTest, APixelWithGigabytesOfCompressedTextDecodesInLittleMemory) {
  const std::string zTXt = chunk("zTXt", std::string("T\0\0", 3) + deflated(std::string(7'900'000, 'x')));
  const std::string iTXt = chunk("iTXt", std::string("T\0\1\0\0\0", 6) + deflated(std::string(7'900'000, 'x')));
  std::string png = kPngSignature + ihdr(1, 1, 8, 2);
  // That makes 990 text chunks of 7.9 million bytes each, about 7.8 GB if they were all inflated.
  for (int i = 0; i < 495; ++i) png += zTXt + iTXt;
  png += chunk("IDAT", deflated(kBlueRow)) + chunk("IEND", "");
  const Data bytes = bytesOf(png);
  // clear() alone keeps the capacity, so shrink_to_fit() asks for the memory back before the
  // baseline is measured. Only `bytes` is needed from here on.
  png.clear();
  png.shrink_to_fit();
  // The order matters: take the baseline, reset the peak, then decode. Without the reset the peak
  // would still include the memory used to build the file.
  const size_t before = residentBytes();
  resetPeak();
  const auto image = Image::fromData(bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelAt(0, 0), (Image::Pixel{0, 0, 255, 255}));
  // The allowance is 16 MiB, less than three inflated texts would take.
  EXPECT_LT(peakBytes(), before + (size_t{16} << 20)) << "the file is " << bytes.size() << " bytes";
}

TEST(ImageTest, NamedLookupPrefersTheScreensScaleAndCaches) {
  testsupport::TempFolder bundle;
  // The two icon files have the same size in points but different colours and scales, so a result
  // shows which file it came from. The third image has no @2x file at all.
  ASSERT_TRUE(Image::withColor(Color::red(), {2, 2}, 1)->writePNG(bundle.file("icon.png")));
  ASSERT_TRUE(Image::withColor(Color::blue(), {2, 2}, 2)->writePNG(bundle.file("icon@2x.png")));
  ASSERT_TRUE(Image::withColor(Color::green(), {3, 3}, 1)->writePNG(bundle.file("only1x.png")));
  // Names are looked up in the main bundle, which now points at the temporary folder. Clearing the
  // cache drops anything found earlier under the same names.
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
    // With no @2x file, the plain one serves the 2x screen and keeps its own scale of 1.
    EXPECT_EQ(Image::named("only1x")->scale(), 1);
    EXPECT_FALSE(Image::named("missing"));
    EXPECT_FALSE(Image::named(""));
  }
  // No clearing in between: what a screen of another scale looked up first must not decide
  // which file this one gets (tablet and phone screens in one run of tests).
  {
    Environment plain;
    plain.screenScale = 1;
    Environment::Scope scope(plain);
    ASSERT_TRUE(Image::named("icon"));
    EXPECT_EQ(Image::named("icon")->scale(), 1);
    // Red means icon.png was read; the @2x file would give blue.
    EXPECT_EQ(Image::named("icon")->pixelAt(0, 0), Image::withColor(Color::red(), {1, 1}, 1)->pixelAt(0, 0));
  }
  {
    Environment retina;
    retina.screenScale = 2;
    Environment::Scope scope(retina);
    // Back at the first scale, the 1x image looked up in between must not be returned.
    EXPECT_EQ(Image::named("icon")->scale(), 2);
  }
  // The cached images belong to a folder that goes away with this test, so the cache is emptied
  // and the bundle setting undone.
  Image::clearNamedCache();
  AppFolders::reset();
}

}  // namespace
}  // namespace platform
