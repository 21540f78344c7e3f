// WebPage's drawing and hit-testing: the laid-out page as the host sees it (its size,
// drawing, taps, element boxes) and as its scripts measure it (element geometry against the
// viewport the host last showed). Apart as the page's side that faces the screen.

#include "platform/ui/web/WebPage.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPageParts.h"

namespace platform {

using namespace webpage;

// ---------------------------------------------------------------- drawing

// Laying out is work for the page: what it costs in memory is on the page's account.
Size WebPage::contentSize(double width) const {
  viewport_.width = width;
  const WebScriptContext::ChargeScope charge(script_.get());
  const Size size = layout_->contentSize(*document_, width);
  relayoutWhenShareReturns();
  return size;
}

// A page past its share keeps its last layout until the share lets it lay out again, rather
// than being halted: an honest page that changes a lot only shows its changes later, while
// a hostile one cannot take more of the main loop than its share (its scripts, which share
// the same account, are ended meanwhile as any script past the share is).
void WebPage::relayoutWhenShareReturns() const {
  const auto at = layout_->waitingForShare();
  if (!at || relayoutQueued_) return;
  relayoutQueued_ = true;
  const double seconds =
      std::max(0.001, std::chrono::duration<double>(*at - std::chrono::steady_clock::now()).count());
  DispatchQueue::main()->asyncAfter(seconds, [weak = weak_from_this()] {
    if (auto page = weak.lock()) {
      page->relayoutQueued_ = false;
      page->contentChanged();
    }
  });
}

bool WebPage::draw(Context& context, const Rect& rect, std::optional<Rect> visible) const {
  viewport_.width = rect.width();
  const Rect shown = visible ? visible->intersection(rect) : rect;
  if (!shown.isNull()) {
    viewport_.height = shown.height();
    viewport_.scroll = {shown.minX() - rect.minX(), shown.minY() - rect.minY()};
  }
  const WebScriptContext::ChargeScope charge(script_.get());
  const bool whole = layout_->draw(*document_, context, rect, visible);
  relayoutWhenShareReturns();
  // What did not fit in this drawing's time waits for the next: the host is asked for it
  // once this one has returned (when the next goes on from there).
  if (!whole && layout_->drawingGoesOn()) contentChanged();
  return whole;
}

std::chrono::nanoseconds WebPage::shareUsed() const {
  return script_ ? script_->shareUsed() : std::chrono::nanoseconds(0);
}

double WebPage::viewportWidth() const {
  return viewport_.width > 0 ? viewport_.width : Environment::current().screenBounds().width();
}

Size WebPage::viewportSize() const {
  return {viewportWidth(), viewport_.height > 0 ? viewport_.height : Environment::current().screenBounds().height()};
}

std::vector<double> WebPage::scriptGeometry(uint32_t handle) {
  const WebNode* node = document_->node(handle);
  if (node == nullptr || !node->isElement()) return {};
  // Within the running script: its entry counts the memory, and the layout ends with it.
  const WebScriptContext::ChargeScope charge(script_.get());
  const double width = viewportWidth();
  const std::optional<WebPageLayout::Geometry> geometry =
      layout_->geometryOf(*document_, width, handle, WebScriptContext::scriptDeadline());
  if (!geometry) return {};
  const Rect& border = geometry->border;
  const Rect& client = geometry->client;
  const Point scroll = viewport_.scroll;
  Rect clientArea(client.origin, client.size);
  Size scrollSize = geometry->scrollSize;
  if (node->tag == "html") {
    // The root's client area is the viewport, and it scrolls over the whole page, as in a
    // browser.
    const Size viewport = viewportSize();
    clientArea = Rect(0, 0, viewport.width, viewport.height);
    const Size page = layout_->contentSize(*document_, width);
    scrollSize = {std::max(viewport.width, std::max(page.width, scrollSize.width)),
                  std::max(viewport.height, std::max(page.height, scrollSize.height))};
  }
  // The order the bootstrap reads them in.
  return {border.minX() - scroll.x,
          border.minY() - scroll.y,
          border.width(),
          border.height(),
          border.minX() - geometry->offsetOrigin.x,
          border.minY() - geometry->offsetOrigin.y,
          geometry->offsetParent ? static_cast<double>(*geometry->offsetParent) : -1.0,
          node->tag == "html" ? 0.0 : client.minX() - border.minX(),
          node->tag == "html" ? 0.0 : client.minY() - border.minY(),
          clientArea.width(),
          clientArea.height(),
          scrollSize.width,
          scrollSize.height};
}

std::vector<WebPage::ElementBox> WebPage::elementBoxes(double width) const {
  viewport_.width = width;
  std::vector<ElementBox> boxes;
  const WebScriptContext::ChargeScope charge(script_.get());
  for (auto& box : layout_->boxesWithId(*document_, width)) boxes.push_back({std::move(box.id), box.frame});
  return boxes;
}

WebNode* WebPage::elementAt(Point point, double width) const {
  viewport_.width = width;
  const WebScriptContext::ChargeScope charge(script_.get());
  const std::optional<uint32_t> handle = layout_->elementAt(*document_, width, point);
  for (WebNode* node = handle ? document_->node(*handle) : nullptr; node != nullptr; node = node->parent) {
    if (!node->isElement()) continue;
    const std::string& tag = node->tag;
    if ((tag == "a" && node->attribute("href") != nullptr) || tag == "button" || tag == "input" || tag == "select" ||
        tag == "textarea" || tag == "label" || node->attribute("onclick") != nullptr) {
      return node;
    }
  }
  return nullptr;
}

WebNode* WebPage::tap(Point point, double width) {
  auto self = shared_from_this();  // the page's handlers may make the host let go of it
  WebNode* control = elementAt(point, width);
  if (!script_) return control;
  userActed();
  const std::optional<uint32_t> hit = [&] {
    const WebScriptContext::ChargeScope charge(script_.get());
    return layout_->elementAt(*document_, width, point);
  }();
  const uint64_t documentId = documentId_;
  script_->evaluate("__qmxTap(" + std::to_string(hit.value_or(0)) + ")");
  return documentId == documentId_ ? control : nullptr;
}

std::optional<Rect> WebPage::frameOfElement(const std::string& id, double width) const {
  const WebNode* node = document_->elementById(id);
  if (node == nullptr) {
    for (const WebNode* anchor : document_->elementsByTag(document_->root(), "a")) {
      if (anchor->attribute("name") != nullptr && *anchor->attribute("name") == id) {
        node = anchor;
        break;
      }
    }
  }
  if (node == nullptr) return std::nullopt;
  viewport_.width = width;
  const WebScriptContext::ChargeScope charge(script_.get());
  return layout_->frameOf(*document_, width, node->handle);
}

}  // namespace platform
