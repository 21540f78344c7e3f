#pragma once
// Pango set-up shared by the Pango measurer and the Cairo context, so that text
// measures exactly as it is drawn: one font map, the same font options (metrics
// not hinted and glyph positions not rounded, so sizes do not depend on the drawing
// scale and follow the font's own advances), one layout recipe.
// Pango objects are not thread-safe: every use holds lock().
// Internal to the screen layer; only its .cpp files include this.

#include <pango/pangocairo.h>

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextStyle.h"

namespace platform::pangotext {

std::unique_lock<std::mutex> lock();
// A context on the shared font map with our font options; the caller unrefs it.
PangoContext* newContext();
// Same font options on a context that draws through cairo.
void applyFontOptions(PangoContext* context);

// Font descriptions by font, made once each: a screen draws hundreds of texts in a few
// fonts. Bounded: all go when it is full. Used under lock() like every Pango object.
class FontDescriptions {
 public:
  FontDescriptions() = default;
  FontDescriptions(const FontDescriptions&) = delete;
  FontDescriptions& operator=(const FontDescriptions&) = delete;
  ~FontDescriptions();

  // Owned by this store; good until the next call.
  const PangoFontDescription* of(const Font& font);

 private:
  struct Entry {
    std::string families;
    double size;
    bool bold;
    bool italic;
    PangoFontDescription* description;
  };
  void clear();
  std::vector<Entry> entries_;
};

// Puts the text into the layout in the style's font and alignment. A positive
// width wraps (CharWrap by character, else by word). When `forDrawing`, the
// truncating modes shorten the last line that fits numberOfLines or the height.
// Everything configure sets is set again each time (attributes dropped), so one layout
// can be used for text after text and lays each out as a fresh one would.
void configure(PangoLayout* layout, std::string_view text, const TextStyle& style, double width, double height,
               bool forDrawing, FontDescriptions& fonts);
// Gives the runs of an attributed text (its string already set by configure) their
// fonts and colours; invalid UTF-8 gets none, its offsets would not match.
void applyAttributes(PangoLayout* layout, const AttributedString& text);
// The layout's logical size in points, rounded up as the platform's measures are.
Size logicalSize(PangoLayout* layout);

// Texts laid out for drawing, kept to be drawn again: a screen of quotes redraws mostly
// the same strings frame after frame, and shaping them is most of what a text costs.
// Each layout is configured for drawing (configure with forDrawing) and is exactly what a
// fresh layout of the same text, style, width and height gives; the colour is not part
// of it. Layouts follow their Pango context: when it changes (another scale), Pango lays
// each one out again on its next use. Bounded: the least recently drawn goes when full,
// and long texts are not kept. Used under lock() like every Pango object.
class LayoutCache {
 public:
  // Longer texts (paragraphs) are drawn once and seldom again; they are not kept.
  static constexpr size_t kMaxKeptText = 256;

  explicit LayoutCache(size_t capacity) : capacity_(capacity) {}
  LayoutCache(const LayoutCache&) = delete;
  LayoutCache& operator=(const LayoutCache&) = delete;
  ~LayoutCache();

  struct Laid {
    PangoLayout* layout;  // owned by the cache; good until the next call
    // The logical width in points, rounded up (as logicalSize).
    double width;
    // Where the glyphs leave ink, in points from the layout's origin (empty: none).
    Rect ink;
    // The logical height of the first line in points (0: no line).
    double firstLineHeight;
  };
  // The layout of the text in `context`, kept or made now; nullptr when the text is not
  // kept (too long, or no capacity): the caller lays it out itself.
  const Laid* layoutFor(PangoContext* context, std::string_view text, const TextStyle& style, double width,
                        double height, FontDescriptions& fonts);
  size_t size() const { return byKey_.size(); }
  void clear();

 private:
  struct Entry {
    std::string key;
    Laid laid;
    // The layout's serial when its width was taken.
    guint serial;
  };
  // Fills in the sizes from the layout as it is laid out now.
  static void measure(Laid& laid);

  size_t capacity_;
  // Most recently drawn first.
  std::list<Entry> entries_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator> byKey_;
  std::string scratchKey_;
};

}  // namespace platform::pangotext
