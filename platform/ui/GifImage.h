#pragma once
// GifImage: the frames of an animated GIF with the delay the file gives each one. Each
// frame is the whole picture as it shows at that point (earlier frames composed under it
// and disposed of as the file asks), so a player only swaps images. Files are outside
// input: anything that does not decode completely gives nothing, and sizes are checked
// before pixels are made.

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
  static constexpr uint64_t kMaxTotalPixels = 64ull << 20;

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
