/*
 * Reads and writes animated GIFs in memory through giflib. Decoding passes over the bytes twice
 * with one cursor: the scan notes each frame's place and control block and applies the caps, then
 * the second pass draws the frames onto one canvas that carries over from frame to frame. Encoding
 * gathers the colours, settles on an exact or a fixed palette and writes full-size frames. A
 * failure at any step gives no result instead of the frames finished so far.
 */
#include "platform/ui/GifImage.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/FileUtil.h"

namespace platform {

namespace {

struct ReadCursor {
  const Data* bytes;
  size_t offset = 0;
};

// giflib's input callback. At the end of the bytes it returns fewer than asked, which giflib takes
// as a read error, so a truncated file fails instead of reading past the buffer.
int readBytes(GifFileType* gif, GifByteType* out, int count) {
  auto* cursor = static_cast<ReadCursor*>(gif->UserData);
  if (count <= 0) return 0;
  const size_t left = cursor->bytes->size() - cursor->offset;
  const size_t n = std::min(left, static_cast<size_t>(count));
  std::memcpy(out, cursor->bytes->data() + cursor->offset, n);
  cursor->offset += n;
  return static_cast<int>(n);
}

int writeBytes(GifFileType* gif, const GifByteType* in, int count) {
  auto* out = static_cast<Data*>(gif->UserData);
  if (count > 0) out->insert(out->end(), in, in + count);
  return count;
}

// Closing also frees the colour tables giflib holds, so a pointer to one must not outlive its
// handle.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Alpha is 255, so the premultiplied channels equal the palette's own.
uint32_t premultiplied(const GifColorType& c) {
  return 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | uint32_t(c.Blue);
}

}  // namespace

namespace {

// What the scan learns of one frame before any of it is decoded.
struct FramePlan {
  GifImageDesc desc{};
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  bool hasControl = false;
};

using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// giflib keeps a copy of every frame descriptor read, growing its array one at a time;
// frames are counted here instead, so the copy is let go at once (a file of many small
// frames would cost time and memory growing with the square of their number).
bool readImageDesc(GifFileType* gif) {
  if (DGifGetImageDesc(gif) != GIF_OK) return false;
  GifFreeSavedImages(gif);
  gif->ImageCount = 0;
  return true;
}

// giflib keeps the cursor's address, so the cursor must outlive the handle. Rewinding here lets
// decode open the same bytes a second time.
GifHandle openGif(ReadCursor& cursor) {
  cursor.offset = 0;
  int error = 0;
  return GifHandle(DGifOpen(&cursor, readBytes, &error));
}

// Reads the sub-blocks of an extension; the graphic control one is kept in `plan`.
bool readExtension(GifFileType* gif, FramePlan* plan) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  if (plan && code == GRAPHICS_EXT_FUNC_CODE && block) {
    // block[0] is the sub-block's length and the fields start at block + 1. A block of the wrong
    // length leaves hasControl false.
    plan->hasControl = DGifExtensionToGCB(block[0], block + 1, &plan->control) == GIF_OK;
  }
  // The remaining sub-blocks must be read up to the terminator, or the next record would be looked
  // for in the middle of this one.
  while (block) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

// Walks the records without decoding any pixels: the frames' places and control blocks,
// every size and count held to the caps before the caller decodes anything.
std::optional<std::vector<FramePlan>> scan(GifFileType* gif, uint64_t canvasPixels) {
  std::vector<FramePlan> plans;
  // Gathers the control block that precedes a frame; if several do, the last one read counts.
  FramePlan next;
  uint64_t total = 0;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return std::nullopt;
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!readExtension(gif, &next)) return std::nullopt;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return std::nullopt;
    if (plans.size() >= GifImage::kMaxFrames) return std::nullopt;
    if (!readImageDesc(gif)) return std::nullopt;
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return std::nullopt;
    if (!desc.ColorMap && !gif->SColorMap) return std::nullopt;
    const uint64_t framePixels = uint64_t(desc.Width) * uint64_t(desc.Height);
    if (framePixels > Image::kMaxPixels) return std::nullopt;
    // Decoding reads the frame's own pixels and makes a whole picture of the canvas.
    total += framePixels + canvasPixels;
    // Checked per frame, so the scan stops at the first one over. On a 1000 x 1000 canvas a
    // full-size frame counts 2,000,000, so 33 frames (66,000,000) stay within 67,108,864 and the
    // 34th is refused.
    if (total > GifImage::kMaxTotalPixels) return std::nullopt;
    next.desc = desc;
    // The table belongs to this handle, which is closed before decoding; decode takes the table
    // from its own handle.
    next.desc.ColorMap = nullptr;
    plans.push_back(next);
    // A control block holds for one frame, so the next starts from the defaults again.
    next = FramePlan{};
    int codeSize = 0;
    GifByteType* block = nullptr;
    // Passes over the compressed data block by block, without inflating it, to reach the next
    // record.
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return std::nullopt;
    while (block) {
      if (DGifGetCodeNext(gif, &block) != GIF_OK) return std::nullopt;
    }
  }
  if (plans.empty()) return std::nullopt;
  return plans;
}

// Rows of an interlaced frame come in four passes: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<int> rowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(size_t(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  static const int kStart[] = {0, 4, 2, 1};
  static const int kStep[] = {8, 8, 4, 2};
  // A height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

}  // namespace

std::optional<std::vector<GifFrame>> GifImage::decode(const Data& bytes, double scale) {
  // The signature comparison below needs six bytes to be there.
  if (bytes.size() < 6 || bytes.size() > Image::kMaxFileBytes) return std::nullopt;
  if (std::memcmp(bytes.data(), "GIF87a", 6) != 0 && std::memcmp(bytes.data(), "GIF89a", 6) != 0) return std::nullopt;
  if (scale <= 0) scale = 1;
  // Declared before the handle so that it is destroyed after it.
  ReadCursor cursor{&bytes};
  GifHandle gif = openGif(cursor);
  if (!gif) return std::nullopt;
  const int width = gif->SWidth;
  const int height = gif->SHeight;
  if (width <= 0 || height <= 0) return std::nullopt;
  const uint64_t canvasPixels = uint64_t(width) * uint64_t(height);
  if (canvasPixels > Image::kMaxPixels) return std::nullopt;
  const std::optional<std::vector<FramePlan>> plans = scan(gif.get(), canvasPixels);
  if (!plans) return std::nullopt;

  // The scan passed the caps: read the file again, decoding this time.
  gif = openGif(cursor);
  if (!gif) return std::nullopt;
  // Zero is transparent, so whatever no frame has drawn stays clear.
  std::vector<uint32_t> canvas(canvasPixels, 0);
  std::vector<GifFrame> frames;
  frames.reserve(plans->size());
  std::vector<GifPixelType> line;
  // Ends with the last planned frame; the trailer was already found by the scan.
  while (frames.size() < plans->size()) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return std::nullopt;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!readExtension(gif.get(), nullptr)) return std::nullopt;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || !readImageDesc(gif.get())) return std::nullopt;
    // The number of finished frames is the index of the one being read, since both passes meet the
    // frames in file order.
    const FramePlan& plan = (*plans)[frames.size()];
    const GifImageDesc& desc = plan.desc;
    // A frame's own colour table takes the place of the global one.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!map) return std::nullopt;
    const GraphicsControlBlock& gcb = plan.control;

    // Taken before the frame is drawn, as it is what the canvas returns to afterwards. Other
    // disposal modes skip the copy.
    const std::vector<uint32_t> before = gcb.DisposalMode == DISPOSE_PREVIOUS ? canvas : std::vector<uint32_t>{};
    // The frame's rectangle, held to the canvas; rows and columns outside are decoded and dropped.
    const int x0 = std::max(0, desc.Left), y0 = std::max(0, desc.Top);
    const int x1 = std::min(width, desc.Left + desc.Width), y1 = std::min(height, desc.Top + desc.Height);
    line.resize(size_t(desc.Width));
    for (int row : rowOrder(desc.Height, desc.Interlace)) {
      // Every row is decoded, even one off the canvas, because the pixels form one compressed
      // stream and the next row follows from this one.
      if (DGifGetLine(gif.get(), line.data(), desc.Width) != GIF_OK) return std::nullopt;
      const int y = desc.Top + row;
      if (y < y0 || y >= y1) continue;
      for (int x = x0; x < x1; ++x) {
        const int index = line[size_t(x - desc.Left)];
        // A skipped pixel keeps what earlier frames left there. Without a transparent colour the
        // field is -1, which no index equals.
        if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
        canvas[size_t(y) * size_t(width) + size_t(x)] = premultiplied(map->Colors[index]);
      }
    }
    std::shared_ptr<Image> image = Image::fromPixels(width, height, scale, canvas);
    if (!image) return std::nullopt;
    // The file counts hundredths of a second: 10 becomes 0.1.
    frames.push_back({std::move(image), plan.hasControl ? gcb.DelayTime / 100.0 : 0.0});

    // Disposal comes after the picture is taken, so it affects only what later frames are drawn
    // over. Background here means transparent, and just the frame's own rectangle is cleared.
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = y0; y < y1; ++y)
        std::fill_n(canvas.begin() + ptrdiff_t(y) * width + x0, std::max(0, x1 - x0), 0u);
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = before;
    }
  }
  return frames;
}

std::optional<std::vector<GifFrame>> GifImage::fromFile(const std::string& path) {
  std::optional<Data> bytes = FileUtil::readFile(path, Image::kMaxFileBytes);
  if (!bytes) return std::nullopt;
  return decode(*bytes, Image::scaleFromFileName(path));
}

namespace {

// Straight colour of a premultiplied pixel; transparent pixels have none.
uint32_t straightRgb(uint32_t argb) {
  const uint32_t a = argb >> 24;
  if (a == 0) return 0;
  // Divides by alpha, rounding to nearest: a channel of 64 at alpha 128 gives (16320 + 64) / 128 =
  // 128. The cap covers a channel larger than its alpha.
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (un((argb >> 16) & 0xFF) << 16) | (un((argb >> 8) & 0xFF) << 8) | un(argb & 0xFF);
}

}  // namespace

Data GifImage::encode(const std::vector<GifFrame>& frames) {
  if (frames.empty() || !frames[0].image) return {};
  const int width = frames[0].image->pixelWidth();
  const int height = frames[0].image->pixelHeight();
  for (const GifFrame& f : frames) {
    if (!f.image || f.image->pixelWidth() != width || f.image->pixelHeight() != height) return {};
  }
  // Index 0 is transparent; the colours of the frames follow while they fit.
  std::map<uint32_t, int> indexOf;
  bool fits = true;
  for (const GifFrame& f : frames) {
    for (uint32_t p : f.image->argb()) {
      // GIF has no partial transparency: alpha below 128 becomes the transparent index, and
      // anything above is written opaque. indexFor must use the same limit, or it could look up a
      // colour never gathered.
      if ((p >> 24) < 128) continue;
      // Index 0 is taken, so 255 colours fit and the 256th distinct one switches to the fixed
      // palette.
      if (indexOf.emplace(straightRgb(p), 0).second && indexOf.size() > 255) {
        fits = false;
        break;
      }
    }
    if (!fits) break;
  }
  std::vector<GifColorType> palette(256, GifColorType{0, 0, 0});
  if (fits) {
    int next = 1;
    // The indices are given out only now, 1 upwards in order of colour value; until here each
    // entry held 0.
    for (auto& [rgb, index] : indexOf) {
      index = next;
      palette[size_t(next++)] = GifColorType{GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)};
    }
  } else {
    // 6 x 7 x 6 levels of red, green and blue.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b)
          palette[size_t(1 + (r * 7 + g) * 6 + b)] =
              GifColorType{GifByteType(r * 51), GifByteType(std::lround(g * 42.5)), GifByteType(b * 51)};
  }
  auto indexFor = [&](uint32_t p) -> GifByteType {
    if ((p >> 24) < 128) return 0;
    const uint32_t rgb = straightRgb(p);
    if (fits) return GifByteType(indexOf[rgb]);
    // Rounds each channel to its nearest level. Colour (200, 100, 30) gives levels 4, 2, 1 and
    // index 1 + (4 * 7 + 2) * 6 + 1 = 182, which is (204, 85, 51). The formula must match the one
    // that filled the palette.
    const int r = int(std::lround(((rgb >> 16) & 0xFF) / 51.0));
    const int g = int(std::lround(((rgb >> 8) & 0xFF) / 42.5));
    const int b = int(std::lround((rgb & 0xFF) / 51.0));
    return GifByteType(1 + (r * 7 + g) * 6 + b);
  };

  Data out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeBytes, &error);
  if (!gif) return {};
  bool ok = true;
  ColorMapObject* map = GifMakeMapObject(256, palette.data());
  // Graphic control blocks belong to GIF89a, so the version is set before the header is written.
  EGifSetGifVersion(gif, true);
  ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  std::vector<GifByteType> line(size_t(width), 0);
  for (size_t i = 0; ok && i < frames.size(); ++i) {
    // Clearing after each frame keeps the previous picture from showing through the next one's
    // transparent pixels. The final 0 is the transparent index that indexFor returns; a delay of
    // 0.25 becomes 25.
    GraphicsControlBlock gcb{DISPOSE_BACKGROUND, false, int(std::lround(std::max(0.0, frames[i].delay) * 100)), 0};
    GifByteType block[4];
    const size_t n = EGifGCBToExtension(&gcb, block);
    // The null table makes the frame use the global palette.
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), block) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    const std::vector<uint32_t>& px = frames[i].image->argb();
    for (int y = 0; ok && y < height; ++y) {
      for (int x = 0; x < width; ++x) line[size_t(x)] = indexFor(px[size_t(y) * size_t(width) + size_t(x)]);
      ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
  }
  // giflib made its own copy for the screen descriptor, so this one is still ours to free.
  if (map) GifFreeMapObject(map);
  // Closing writes the trailer through writeBytes, so `out` is complete only after it. It runs
  // after a failure too, to release the handle.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? out : Data{};
}

}  // namespace platform
