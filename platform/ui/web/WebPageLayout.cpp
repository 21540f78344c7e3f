// WebPageLayout: the class callers use (see the header), over the engine of
// WebPageLayoutEngine.h: when to build and lay out, drawing, hit-testing and boxes, and the
// colour parser. The engine itself lives in the WebPageLayout*.cpp files beside it.

#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPageLayoutEngine.h"

#include "platform/ui/CairoContext.h"
#include "platform/ui/PictureContext.h"

namespace platform {

struct WebPageLayout::Continued {
  uint64_t layout = 0;
  Rect rect;
  Rect shown;
  // Of `shown`, from its top-left, made by the context the drawing was first cut on; nothing
  // when that context could keep none of so large a part.
  std::unique_ptr<Context> picture;
  Engine::DrawCursor cursor;
  bool begun = false;  // something drawn into the picture
  bool whole = false;

  bool drawing(uint64_t layoutNow, const Rect& rectNow, const Rect& shownNow) const {
    auto same = [](const Rect& a, const Rect& b) { return a.origin == b.origin && a.size == b.size; };
    return layout == layoutNow && same(rect, rectNow) && same(shown, shownNow);
  }
};

WebPageLayout::WebPageLayout() : engine_(std::make_unique<Engine>()) {}
WebPageLayout::~WebPageLayout() = default;

void WebPageLayout::setResources(const Images* images, const StyleSheets* styleSheets) {
  images_ = images;
  styleSheets_ = styleSheets;
}

void WebPageLayout::setOptions(const WebEngineOptions& options) { engine_->setOptions(options); }

bool WebPageLayout::halted() const { return engine_->lastHalted(); }

void WebPageLayout::update(const WebDocument& document, double width,
                           std::optional<std::chrono::steady_clock::time_point> until) {
  engine_->asked(document);
  if (engine_->halted(document)) return;
  size_t signature = 0;
  if (styleSheets_ != nullptr) {
    for (const auto& [handle, text] : *styleSheets_) signature = signature * 1000003u + handle * 31u + text.size() + 1;
  }
  const size_t imageCount = images_ != nullptr ? images_->size() : 0;
  WebScriptContext* share = nullptr;
  if (!until) {
    waitingForShare_.reset();
    if (!engine_->needsPass(document, imageCount, signature, width)) return;
    // Only a pass after the page's own changes is the page's: laying out what it already had
    // laid out at a width the host chose (a script's layout, then the view's) is the host's.
    if (shareOf && engine_->needsBuild(document, imageCount, signature)) share = shareOf();
    // A page that has had its share is drawn as it was laid out last until some is back; one
    // with nothing of its document laid out yet is laid out (its first layout, or the one a
    // script's cut pass dropped): an honest page is never left blank, and a hostile one
    // gets no more than one pass past its share.
    if (share != nullptr && engine_->hasLayoutOf(document)) {
      if (const auto left = share->shareLeft(); left && left->count() <= 0) {
        waitingForShare_ = share->shareReturnsAt();
        return;
      }
    }
  }
  const WebScriptContext::ShareScope counted(share);
  engine_->beginPass(until);
  if (engine_->needsBuild(document, imageCount, signature)) engine_->build(document, images_, styleSheets_, signature);
  engine_->render(width);
  if (const std::optional<std::string> why = engine_->endPass(); why && onOverrun) onOverrun(*why);
}

Size WebPageLayout::contentSize(const WebDocument& document, double width) {
  update(document, width);
  return {width, std::ceil(engine_->height())};
}

namespace {

// Whether the context lays a picture it made as it was made: a bitmap only at the scale it
// was made at; any other context the operations its pictures keep.
bool laysAsMade(const Context& context, const Context& picture) {
  if (const auto* bitmap = dynamic_cast<const CairoContext*>(&context)) return bitmap->laysPicture(picture);
  return dynamic_cast<const PictureContext*>(&picture) != nullptr;
}

}  // namespace

bool WebPageLayout::draw(const WebDocument& document, Context& context, const Rect& rect, std::optional<Rect> visible) {
  update(document, rect.width());
  const Rect shown = visible ? visible->intersection(rect) : rect;
  if (shown.width() <= 0 || shown.height() <= 0) return true;
  const uint64_t layout = engine_->layouts();
  // Another layout or part, no picture kept (none could be made of so large a part), or one
  // this context cannot lay as it was made (another kind of context, another scale): the
  // drawing starts again from the back.
  if (continued_ && (!continued_->drawing(layout, rect, shown) || !continued_->picture ||
                     !laysAsMade(context, *continued_->picture))) {
    continued_.reset();
  }
  if (!continued_) {
    // Straight into the context: most drawings are whole in one go.
    Engine::DrawCursor cursor;
    if (drawInto(context, rect, shown, cursor, true)) return true;
    // The rest goes on in a picture from the next drawing on: what was drawn here is the
    // host's and gone with this frame, so the picture begins again from the back. Where no
    // picture can be made, each drawing is such a one, within the bound, from the back.
    continued_ = std::make_unique<Continued>();
    continued_->layout = layout;
    continued_->rect = rect;
    continued_->shown = shown;
    continued_->picture = context.makePicture(shown.size);
    return false;
  }
  Continued& going = *continued_;
  if (!going.whole) {
    Context& picture = *going.picture;
    picture.save();
    picture.translate(-shown.minX(), -shown.minY());
    going.whole = drawInto(picture, rect, shown, going.cursor, !going.begun);
    going.begun = true;
    picture.restore();
  }
  context.drawPicture(*going.picture, shown.origin);
  return going.whole;
}

bool WebPageLayout::drawingGoesOn() const { return continued_ && continued_->picture && !continued_->whole; }

std::function<void(unsigned)>& WebPageLayout::drawStepMeter() {
  static std::function<void(unsigned)> meter;
  return meter;
}

bool WebPageLayout::drawInto(Context& context, const Rect& rect, const Rect& shown, std::vector<size_t>& cursor,
                             bool fresh) {
  context.save();
  context.clip(shown);
  if (fresh && !engine_->transparent()) context.fillRect(shown, Color::whiteColor());
  context.translate(rect.minX(), rect.minY());
  const bool whole = engine_->draw(context, shown.offsetBy(-rect.minX(), -rect.minY()), cursor);
  context.restore();
  return whole;
}

namespace {

// Where an element is painted among the others: what is in a positioned box lies above the
// normal flow (by its z-index; a negative one below), and within a layer the later element
// in tree order lies above.
std::pair<int, int> paintLayer(litehtml::element* element) {
  for (litehtml::element::ptr at = element->shared_from_this(); at; at = at->parent()) {
    if (at->is_positioned()) {
      const int z = at->get_zindex();
      return {z < 0 ? -1 : 1, z};
    }
  }
  return {0, 0};
}

}  // namespace

std::optional<uint32_t> WebPageLayout::elementAt(const WebDocument& document, double width, Point point) {
  update(document, width);
  std::optional<uint32_t> found;
  std::pair<int, int> foundLayer;
  for (const auto& [element, tracked] : engine_->tracked()) {
    if (tracked->handle == 0 || !tracked->hasFrame || !tracked->frame.contains(point)) continue;
    if (!tracked->lines.empty() &&
        std::none_of(tracked->lines.begin(), tracked->lines.end(), [point](const Rect& line) { return line.contains(point); })) {
      continue;
    }
    const std::pair<int, int> layer = paintLayer(element);
    if (!found || layer >= foundLayer) {
      found = tracked->handle;
      foundLayer = layer;
    }
  }
  return found;
}

std::optional<Rect> WebPageLayout::frameOf(const WebDocument& document, double width, uint32_t handle) {
  update(document, width);
  return engine_->frameOf(handle);
}

std::optional<WebPageLayout::Geometry> WebPageLayout::geometryOf(
    const WebDocument& document, double width, uint32_t handle,
    std::optional<std::chrono::steady_clock::time_point> until) {
  // A script already at its end gets nothing: it is ended before it could use an answer.
  if (Engine::scriptMustEnd(until)) return std::nullopt;
  update(document, width, until);
  return engine_->geometryOf(handle);
}

std::vector<WebPageLayout::Box> WebPageLayout::boxesWithId(const WebDocument& document, double width) {
  update(document, width);
  std::vector<Box> boxes;
  for (const auto& [element, tracked] : engine_->tracked()) {
    const WebNode* node = tracked->handle != 0 ? document.node(tracked->handle) : nullptr;
    const std::string* id = node != nullptr ? node->attribute("id") : nullptr;
    if (id != nullptr && !id->empty() && tracked->hasFrame) boxes.push_back({*id, tracked->frame});
  }
  return boxes;
}

std::optional<Color> WebPageLayout::parseColor(std::string_view input) {
  const std::string text = toLowerAscii(trimWhitespace(input));
  if (text.empty()) {
    return std::nullopt;
  }
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (text[0] == '#') {
    std::vector<int> digits;
    for (size_t i = 1; i < text.size(); ++i) {
      if (hex(text[i]) < 0) {
        return std::nullopt;
      }
      digits.push_back(hex(text[i]));
    }
    if (digits.size() == 3) {
      return Color::rgba(digits[0] * 17 / 255.0, digits[1] * 17 / 255.0, digits[2] * 17 / 255.0);
    }
    if (digits.size() == 6) {
      return Color::rgba((digits[0] * 16 + digits[1]) / 255.0, (digits[2] * 16 + digits[3]) / 255.0,
                         (digits[4] * 16 + digits[5]) / 255.0);
    }
    return std::nullopt;
  }
  if (hasPrefix(text, "rgb(") || hasPrefix(text, "rgba(")) {
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close < open) {
      return std::nullopt;
    }
    const std::vector<std::string> parts = split(text.substr(open + 1, close - open - 1), ",");
    if (parts.size() < 3 || parts.size() > 4) {
      return std::nullopt;
    }
    double values[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string part = trimWhitespace(parts[i]);
      char* end = nullptr;
      values[i] = std::strtod(part.c_str(), &end);
      if (end == part.c_str()) {
        return std::nullopt;
      }
    }
    auto channel = [](double v) { return std::clamp(v, 0.0, 255.0) / 255.0; };
    return Color::rgba(channel(values[0]), channel(values[1]), channel(values[2]), std::clamp(values[3], 0.0, 1.0));
  }
  static const std::pair<std::string_view, uint32_t> kNames[] = {
      {"black", 0x000000},  {"white", 0xffffff},  {"red", 0xff0000},    {"green", 0x008000}, {"blue", 0x0000ff},
      {"gray", 0x808080},   {"grey", 0x808080},   {"silver", 0xc0c0c0}, {"yellow", 0xffff00}, {"orange", 0xffa500},
      {"purple", 0x800080}, {"navy", 0x000080},   {"maroon", 0x800000}, {"olive", 0x808000}, {"teal", 0x008080},
      {"lime", 0x00ff00},   {"aqua", 0x00ffff},   {"fuchsia", 0xff00ff}, {"darkgray", 0xa9a9a9},
      {"lightgray", 0xd3d3d3}};
  if (text == "transparent") {
    return Color::clear();
  }
  for (const auto& [name, rgb] : kNames) {
    if (text == name) {
      return Color::rgba(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
    }
  }
  return std::nullopt;
}


}  // namespace platform
