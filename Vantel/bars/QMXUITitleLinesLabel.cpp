/*
 * Every draw scans the direct subviews again for a visible label with text, so no flag can go
 * stale when a line changes.
 */
#include "Vantel/bars/QMXUITitleLinesLabel.h"

#include <memory>

bool QMXUITitleLinesLabel::linesShown() const {
  for (const auto& sub : subviews()) {
    const auto line = std::dynamic_pointer_cast<platform::Label>(sub);
    if (line && !line->isHidden() && line->alpha() > 0 && !line->text().empty()) return true;
  }
  return false;
}

void QMXUITitleLinesLabel::drawRect(platform::Context& context, const platform::Rect& rect) const {
  if (linesShown()) return;
  Label::drawRect(context, rect);
}
