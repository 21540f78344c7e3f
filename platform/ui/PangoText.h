#pragma once
// Pango set-up shared by the Pango measurer and the Cairo context, so that text
// measures exactly as it is drawn: one font map, the same font options (metrics
// not hinted and glyph positions not rounded, so sizes do not depend on the drawing
// scale and follow the font's own advances), one layout recipe.
// Pango objects are not thread-safe: every use holds lock().
// Internal to the screen layer; only its .cpp files include this.

#include <pango/pangocairo.h>

#include <mutex>
#include <string>
#include <string_view>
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

}  // namespace platform::pangotext
