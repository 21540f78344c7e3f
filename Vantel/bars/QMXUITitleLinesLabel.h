#pragma once
// QMXUITitleLinesLabel: a title bar's title label that holds the two lines of a two-line or
// stock title as its own subviews. While one of those lines shows text, the label's own
// text is kept but not drawn, so the one-line title never lies under the lines, whatever
// order the screen gave the title and the stock in. Main thread only.

#include "platform/ui/Label.h"

class QMXUITitleLinesLabel : public platform::Label {
 public:
  QMX_VIEW(QMXUITitleLinesLabel, platform::Label)

  // A line (a label inside this one) is shown and has text.
  bool linesShown() const;

  void drawRect(platform::Context& context, const platform::Rect& rect) const override;
};
