#pragma once
// Button helpers: titles, title colours and images for several control states at once,
// and a multi-line title built from labels. The button comes first. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

// Normal and highlighted.
void setQmxTitle(platform::Button& button, std::string_view title);
// Normal, selected, highlighted and disabled.
void setAllStateTitle(platform::Button& button, std::string_view title);
void setAllStateTitleColor(platform::Button& button, const platform::Color& color);
// A button class whose title colour helper does more than colour two states (the
// two-state switch keeps the colour as its checked colour): setQmxTitleColor hands the
// colour to it instead, as a subclass's own method would answer in its place.
class qmxTitleColorReceiver {
 public:
  virtual void setQmxTitleColor(const platform::Color& color) = 0;

 protected:
  ~qmxTitleColorReceiver() = default;
};

// Normal and highlighted; a qmxTitleColorReceiver answers itself.
void setQmxTitleColor(platform::Button& button, const platform::Color& color);
// Normal only.
void setQmxBackgroundImage(platform::Button& button, std::shared_ptr<const platform::Image> image);
void setQmxImage(platform::Button& button, std::shared_ptr<const platform::Image> image);

// Tag of the label that shows line k (from 0) of a multi-line title.
inline constexpr int64_t kQmxTitleExLabelTag = 4132;

// Splits the title at "\r\n" and shows line k in the label subview tagged 4132 + k,
// stacked over the button's bounds in rows of equal whole-point height. A new label
// keeps the platform's font, alignment and colour and shrinks its text to fit; a label
// already there gets the bold font at 13 points, the title label's alignment and the
// normal title colour. Labels of an earlier, longer title stay; the button's own title
// is not changed.
void setQmxTitleEx(platform::Button& button, std::string_view title);
