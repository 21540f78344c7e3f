#pragma once
// WebPageLayout: lays a document out with its style sheets and draws it, as a browser would
// within what the layout engine (litehtml) knows: the cascade of the master style sheet,
// the page's <style> elements, its linked style sheets (loaded by the page and handed in
// here) and style attributes; the box model, fonts, lists, tables, floats and positioning.
// Text is measured and drawn through the installed text measurer and the drawing context,
// so Chinese text, the skins' fonts and the recording context work as for any view.
//
// What the engine cannot do is turned into something readable: a flex or grid container
// is laid out as a block (its children stack), form controls are boxes with their values.
// A page that sets no background draws white.
//
// The layout is kept until the document, the width, the images or the style sheets
// change, and is made again only when someone asks for it (drawing, sizes, hit-testing),
// so a script changing many nodes costs one layout. Drawing visits only the parts of the
// tree that reach into the rectangle drawn, and one drawing is bounded in wall time: a
// drawing cut at its bound goes on where it stopped at the next one, into a picture kept
// for it, so a page that takes N times the bound to draw is whole after about N drawings.
//
// A hostile page cannot hold the main thread or grow the process through its layout: one
// pass is bounded in wall time and in boxes (the engine options' layout bounds, checked from
// inside the pass), spans and table nesting are clamped where browsers clamp them, the
// words the layout makes count against the document's node cap, a page's fonts are capped,
// and selectors are matched in time linear in the tree's depth. A document past a bound is
// halted: it is not laid out again, draws nothing, and the owner hears of it (onOverrun).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/web/WebScriptContext.h"

namespace platform {

class Context;
class Image;
class WebDocument;

class WebPageLayout {
 public:
  // The loaded images, by the handle of their img element.
  using Images = std::map<uint32_t, std::shared_ptr<const Image>>;
  // The loaded linked style sheets, by the handle of their link element.
  using StyleSheets = std::map<uint32_t, std::string>;

  // Caps on what a page's styles may cost: a bigger sheet or style element is cut there.
  static constexpr size_t kMaxStyleSheetBytes = 1u << 20;
  static constexpr size_t kMaxStyleBytesTotal = 4u << 20;
  // Elements nested deeper than this are left out of the layout (scripts can nest nodes
  // without bound; the layout engine walks the tree recursively).
  static constexpr size_t kMaxDepth = 200;
  // Attribute values handed to the layout: each (but an image's source and a style, which
  // the style caps bound) at most this long, all of them together at most the total.
  static constexpr size_t kMaxAttributeBytes = 4u << 10;
  static constexpr size_t kMaxAttributeBytesTotal = 4u << 20;

  WebPageLayout();
  ~WebPageLayout();
  WebPageLayout(const WebPageLayout&) = delete;
  WebPageLayout& operator=(const WebPageLayout&) = delete;

  // A CSS colour ("#rgb", "#rrggbb", "rgb(...)", "rgba(...)", the common names); nothing
  // for anything else.
  static std::optional<Color> parseColor(std::string_view text);

  // The style sheets and images the next layout uses.
  void setResources(const Images* images, const StyleSheets* styleSheets);
  // The bounds of the next layouts (WebEngine::options() until set).
  void setOptions(const WebEngineOptions& options);

  // The script context whose share of time the passes the host asks for after the page
  // changed count toward (WebScriptContext::ShareScope; a pass at another width only is not
  // counted): a page that keeps changing cannot take more than its
  // share of the main loop by its layouts either. Past its share, a page that has a layout
  // of its document keeps it (drawn and measured as it is) until some share is back; one
  // that has none is laid out. Nothing (or no context): not counted.
  std::function<WebScriptContext*()> shareOf;
  // The last pass the host asked for waited for the share: when some of it is back (steady
  // clock), to ask again then.
  std::optional<std::chrono::steady_clock::time_point> waitingForShare() const { return waitingForShare_; }

  // Called once for a document whose layout went past a bound, with the reason, from
  // inside the call that laid it out.
  std::function<void(const std::string& why)> onOverrun;
  // The last document laid out was halted by a bound.
  bool halted() const;

  Size contentSize(const WebDocument& document, double width);
  // Draws the page laid out at rect's width with its top-left at rect's origin; only what
  // meets `visible` (in the same coordinates as rect; nothing: all of rect) is drawn. One
  // drawing stops at the engine options' drawing bound: false then, the rest not drawn. The
  // next drawing of the same layout, rect and visible part draws again what was drawn (from
  // a picture the context made, see Context::makePicture) and goes on from where this one
  // stopped; once whole, that picture is what later drawings of them lay. Anything else
  // (another layout, another part shown, a context that cannot lay the picture as it was
  // made, such as one at another scale) starts again from the back of the page. A part too
  // large for a picture of the context's (CairoContext: past Image::kMaxPixels) is drawn
  // straight into the context at each drawing, from the back, within the bound: it shows
  // what one drawing's time paints, and drawingGoesOn is false.
  bool draw(const WebDocument& document, Context& context, const Rect& rect,
            std::optional<Rect> visible = std::nullopt);
  // Whether the drawing the last draw cut goes on at the next one (false when it was whole,
  // or when the context could keep no picture of the part shown: see draw).
  bool drawingGoesOn() const;

  // A bounded drawing reads the clock after anything it painted, and otherwise once every
  // this many boxes, positioned boxes and table rows its walk takes (passed by, or drawn
  // without painting): it ends at most one box's painting and this many boxes past its bound.
  static constexpr unsigned kDrawStepsPerClockRead = 16;
  // For tests: called on the main thread each time a bounded drawing's walk has taken
  // another kDrawStepsPerClockRead boxes, positioned boxes and table rows (painted or passed
  // by), with that number, so a test's manual clock can charge the walk's own work. Nothing
  // (the default): not called.
  static std::function<void(unsigned steps)>& drawStepMeter();

  // The handle of the element drawn on top at the point (page coordinates) of the page laid
  // out at that width: the innermost one, what lies in a positioned box above the flow (by
  // its z-index), an inline element laid out on several lines only on those lines; nothing
  // outside every element's box.
  std::optional<uint32_t> elementAt(const WebDocument& document, double width, Point point);
  // The border box of the element (page coordinates); nothing when it is not laid out.
  std::optional<Rect> frameOf(const WebDocument& document, double width, uint32_t handle);
  // Every laid-out element with an id attribute, with its border box, in tree order.
  struct Box {
    std::string id;
    Rect frame;
  };
  std::vector<Box> boxesWithId(const WebDocument& document, double width);

  // What a script reads of an element's boxes, page coordinates: its border box, the box
  // inside its borders (an inline element: none), the size of that box grown to what the
  // children cover, and the element its offsets count from with the origin they count from
  // (no element: the page's origin; a body's descendants count from there too). Nothing when
  // the element is not laid out (not shown, not in the document). A pass a script asks for
  // also ends when that script must end (`until`, as WebScriptContext::scriptDeadline() tells
  // it, and asked again there when the wall clock reaches it), dropping the layout but not
  // halting it.
  struct Geometry {
    Rect border;
    Rect client;
    Size scrollSize;
    std::optional<uint32_t> offsetParent;
    Point offsetOrigin;
  };
  std::optional<Geometry> geometryOf(const WebDocument& document, double width, uint32_t handle,
                                     std::optional<std::chrono::steady_clock::time_point> until = std::nullopt);

  // The master style sheet: the default styles of HTML elements.
  static const char* masterStyleSheet();

  class Engine;

 private:
  void update(const WebDocument& document, double width,
              std::optional<std::chrono::steady_clock::time_point> until = std::nullopt);
  // Draws the part shown from the cursor on (fresh: from the back, the page's white first);
  // false when cut, the cursor then where it goes on.
  bool drawInto(Context& context, const Rect& rect, const Rect& shown, std::vector<size_t>& cursor, bool fresh);

  const Images* images_ = nullptr;
  const StyleSheets* styleSheets_ = nullptr;
  std::unique_ptr<Engine> engine_;
  std::optional<std::chrono::steady_clock::time_point> waitingForShare_;
  // A drawing that was cut, going on over the next drawings of the same layout and part.
  struct Continued;
  std::unique_ptr<Continued> continued_;
};

}  // namespace platform
