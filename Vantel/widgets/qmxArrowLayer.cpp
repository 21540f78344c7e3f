/*
 * Asks for a redraw whenever the colour or the form changes, and builds the triangle from the
 * layer's own size together with its offset in the superlayer, so the same form looks different at
 * another position.
 */
#include "Vantel/widgets/qmxArrowLayer.h"

#include "platform/ui/Context.h"
#include "platform/ui/Path.h"

void qmxArrowLayer::setDrawColor(std::optional<platform::Color> color) {
  drawColor_ = std::move(color);
  setNeedsDisplay();
}

void qmxArrowLayer::setNPosition(int position) {
  nPosition_ = position;
  setNeedsDisplay();
}

void qmxArrowLayer::drawInContext(platform::Context& context) const {
  TextLayer::drawInContext(context);
  const double w = bounds().width(), h = bounds().height();
  const double top = bounds().minY();
  // The forms are laid out against the layer's place in its superlayer.
  const double y = frame().minY();
  platform::Path path;
  switch (nPosition_) {
    // With a layer of 48 by 14 whose frame starts at y = 14, the corners are (5, 14), (24, 4) and
    // (14, 14): a triangle 10 points high standing on the edge y = 14.
    case 0:
      path.moveTo({5, y});
      path.lineTo({w / 2, h - 10});
      path.lineTo({w / 2 - 10, y});
      break;
    case 1:
      path.moveTo({w / 2, y});
      path.lineTo({w / 2 - 15, top});
      path.lineTo({w / 2 - 5, h});
      break;
    case 2:
      path.moveTo({25, y});
      path.lineTo({w / 2 - 8, top});
      path.lineTo({w / 2 - 13, h});
      break;
    case 3:
      path.moveTo({5, y});
      path.lineTo({w / 2, h});
      path.lineTo({w / 2 - 10, y});
      break;
    default:
      return;
  }
  path.closeSubpath();
  if (!drawColor_) return;
  context.fillPath(path, *drawColor_);
  platform::StrokeStyle style;
  context.strokePath(path, *drawColor_, style);
}
