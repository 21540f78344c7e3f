#pragma once
// GifImage: the frames of an animated GIF with the delay the file gives each one. Each
// frame is the whole picture as it shows at that point (earlier frames composed under it
// and disposed of as the file asks), so a player only swaps images. Files are outside
// input: anything that does not decode completely gives nothing, and sizes are checked
// before pixels are made: the records are walked once without decoding (every frame's
// size, the frame count and the pixels all frames will make, against the caps below and
// Image::kMaxPixels), and only a file within them is read again and decoded.
//
// A GIF is a header, a screen descriptor (little-endian width and height of the canvas,
// an optional global colour table) and then records until the trailer ';' (0x3B):
//   '!' (0x21)  extension: a label byte, then sub-blocks (a length byte, that many bytes)
//               ending with a 0 length; label 0xF9 is the control block of the next frame
//               (disposal, transparent index, delay in hundredths of a second)
//   ',' (0x2C)  frame: left, top, width, height (2 bytes each), flags (local colour
//               table, interlace), the table, the LZW code size and the code sub-blocks

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ui/Image.h"

namespace platform {

struct GifFrame {
  std::shared_ptr<Image> image;
  // Seconds ("DelayTime" of the frame's control block); 0 when the frame has none.
  double delay = 0;
};

class GifImage {
 public:
  // Above this many pixels over all frames a file is refused (a small file can ask for
  // thousands of full-size frames).
  // Counted per frame as its own pixels (decoded) plus the canvas's (the picture it makes).
  static constexpr uint64_t kMaxTotalPixels = 64ull << 20;
  // Above this many frames a file is refused: each costs a picture however small it is.
  static constexpr size_t kMaxFrames = 4096;

  GifImage() = delete;

  // The frames in file order; nothing when the bytes are no complete GIF or too large.
  static std::optional<std::vector<GifFrame>> decode(const Data& bytes, double scale = 1);
  // The file's frames, its scale from an "@2x"/"@3x" name.
  static std::optional<std::vector<GifFrame>> fromFile(const std::string& path);

  // An animated GIF of the frames (all of the first frame's size, delays rounded to
  // hundredths), playing once; colours beyond the 256 a GIF holds go to the nearest of a
  // fixed palette. Empty when there are no frames or their sizes differ.
  static Data encode(const std::vector<GifFrame>& frames);
};

}  // namespace platform
