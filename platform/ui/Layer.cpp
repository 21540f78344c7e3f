#include "platform/ui/Layer.h"

#include "platform/ui/View.h"

namespace platform {

template <typename T>
void Layer::change(T& member, T value) {
  if (member == value) return;
  member = std::move(value);
  owner_.setNeedsDisplay();
}

void Layer::setCornerRadius(double radius) { change(cornerRadius_, radius); }
void Layer::setBorderWidth(double width) { change(borderWidth_, width); }
void Layer::setBorderColor(const Color& color) { change(borderColor_, color); }
void Layer::setMasksToBounds(bool masks) { change(masksToBounds_, masks); }
void Layer::setShadowColor(std::optional<Color> color) { change(shadowColor_, std::move(color)); }
void Layer::setShadowOffset(Size offset) { change(shadowOffset_, offset); }
void Layer::setShadowOpacity(double opacity) { change(shadowOpacity_, opacity); }
void Layer::setShadowRadius(double radius) { change(shadowRadius_, radius); }

}  // namespace platform
