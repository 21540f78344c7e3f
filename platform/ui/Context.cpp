#include "platform/ui/Context.h"

#include "platform/ui/AttributedString.h"

namespace platform {

void Context::drawAttributedText(const AttributedString& text, const Rect& rect, const TextStyle& style) {
  drawText(text.string(), rect, style);
}

}  // namespace platform
