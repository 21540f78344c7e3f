/*
 * Applies one title, colour or image to a fixed group of control states through the button's
 * per-state setters, and builds a multi-line title from label subviews. No state is kept here: a
 * later multi-line call finds its earlier labels again by tag alone, then refreshes those it finds
 * and creates the rest.
 */
#include "Kestrum/base/qmxButtonPrivate.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Text.h"
#include "platform/ui/Label.h"

using platform::Button;
using platform::ControlState;

namespace {

constexpr std::initializer_list<ControlState> kNormalHighlighted = {ControlState::Normal, ControlState::Highlighted};
constexpr std::initializer_list<ControlState> kAllStates = {ControlState::Normal, ControlState::Selected,
                                                            ControlState::Highlighted, ControlState::Disabled};

// The button's own label for a line: a subview with the tag, never the button itself.
std::shared_ptr<platform::Label> titleLineLabel(Button& button, int64_t tag) {
  for (const auto& subview : button.subviews()) {
    // The first match ends the search; if it is not a label the cast gives null, and the caller
    // creates a label.
    if (auto found = subview->viewWithTag(tag)) return std::dynamic_pointer_cast<platform::Label>(found);
  }
  return nullptr;
}

}  // namespace

void setQmxTitle(Button& button, std::string_view title) {
  for (ControlState state : kNormalHighlighted) button.setTitle(std::string(title), state);
}

void setAllStateTitle(Button& button, std::string_view title) {
  for (ControlState state : kAllStates) button.setTitle(std::string(title), state);
}

void setAllStateTitleColor(Button& button, const platform::Color& color) {
  for (ControlState state : kAllStates) button.setTitleColor(color, state);
}

void setQmxTitleColor(Button& button, const platform::Color& color) {
  // A receiver's own method must not pass itself back to this function, or the two would call each
  // other without end.
  if (auto* receiver = dynamic_cast<qmxTitleColorReceiver*>(&button)) return receiver->setQmxTitleColor(color);
  for (ControlState state : kNormalHighlighted) button.setTitleColor(color, state);
}

void setQmxBackgroundImage(Button& button, std::shared_ptr<const platform::Image> image) {
  button.setBackgroundImage(std::move(image), ControlState::Normal);
}

void setQmxImage(Button& button, std::shared_ptr<const platform::Image> image) {
  button.setImage(std::move(image), ControlState::Normal);
}

void setQmxTitleEx(Button& button, std::string_view title) {
  const std::vector<std::string> lines = platform::split(title, "\r\n");
  const platform::Rect bounds = button.bounds();
  // Counting no lines as one avoids a division by zero. Truncation leaves spare points at the
  // bottom: height 50 over 3 lines gives rows of 16 and 2 points over.
  const double lineHeight = std::trunc(bounds.size.height / static_cast<double>(lines.empty() ? 1 : lines.size()));
  platform::Rect rect(bounds.origin.x, bounds.origin.y, bounds.size.width, lineHeight);
  for (size_t k = 0; k < lines.size(); ++k) {
    const int64_t tag = kQmxTitleExLabelTag + static_cast<int64_t>(k);
    if (auto label = titleLineLabel(button, tag)) {
      // The frame is set again because the row height depends on the line count: at height 48,
      // going from 2 lines to 3 shrinks the rows from 24 to 16.
      label->setFrame(rect);
      label->setFont(platform::Font::named(g_nsFontNameBold.get(), 13));
      label->setTextAlignment(button.titleLabel()->textAlignment());
      label->setTextColor(button.titleColorForState(ControlState::Normal));
      label->setText(lines[k]);
    } else {
      auto created = platform::View::create<platform::Label>(rect);
      created->setBackgroundColor(platform::Color::clear());
      created->setText(lines[k]);
      created->setAdjustsFontSizeToFitWidth(true);
      // Without this tag the next call would not find the label and would stack another over it.
      created->setTag(tag);
      button.addSubview(created);
    }
    rect.origin.y += lineHeight;
  }
}
