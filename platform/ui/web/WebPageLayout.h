#pragma once
// WebPageLayout: draws a document simply, so a screen shows what a user would read. Block
// elements stack top to bottom; inline text flows into lines (through the installed text
// measurer, so it measures as Pango draws it); headings are larger and bold, links
// coloured; inputs, selects and buttons are bordered boxes with their values; images are
// drawn at their size, narrowed to the page; table cells sit in columns. Hidden elements
// (the hidden attribute, display: none, hidden inputs, head and script content) are left
// out. No style sheets: only the inline style properties color, background-color and
// display are read. The last layout is kept until the document or the width changes.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextStyle.h"

namespace platform {

class Context;
class Image;
class WebDocument;

class WebPageLayout {
 public:
  // The loaded images, by the handle of their img element.
  using Images = std::map<uint32_t, std::shared_ptr<const Image>>;

  // The page's inline colour syntax: "#rgb", "#rrggbb", "rgb(...)", "rgba(...)" and the
  // common colour names; nothing for anything else.
  static std::optional<Color> parseColor(std::string_view text);

  Size contentSize(const WebDocument& document, double width, const Images& images);
  void draw(const WebDocument& document, Context& context, const Rect& rect, const Images& images);

  struct Item {
    enum class Kind { Text, Fill, Stroke, Line, Image };
    Kind kind = Kind::Text;
    Rect rect;
    std::string text;
    TextStyle style;
    Color color;
    std::shared_ptr<const Image> image;
  };

 private:
  void update(const WebDocument& document, double width, const Images& images);

  uint64_t version_ = 0;
  double width_ = -1;
  size_t imageCount_ = 0;
  double height_ = 0;
  std::optional<Color> background_;
  std::vector<Item> items_;
};

}  // namespace platform
