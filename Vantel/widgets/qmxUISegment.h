#pragma once
// qmxUISegment: a choice between two words side by side, split by a thin separator image
// ("qmxTitleSepLine", or the host's). The chosen word (left while on is NO) is drawn at
// 22 points in textColor (white when none), the other at 18 points in sliderTextColor (the
// platform's light text colour when none); both are white after creation. There are no
// background or slider images.
//
// A touch chooses the word it ends on; ending on the chosen word, between the words or
// outside them does nothing. Every setOn, from a touch or from code, animated or not and
// also for the state it already has, restyles and sends ValueChanged (the switch title bar
// reports each selection through it).
//
// Layout (InitFrame), for a rectangle of width W and height H: the left word's label at
// x 0, W/2 - 6 wide and right-aligned; the separator 5 points past the middle, centred
// vertically; the right word's label from 19 points past the middle, W/2 - 18 wide and
// left-aligned. The labels always start from x 0, whichever word is chosen, and widths
// below 0 are taken as 0. The rectangle's y is kept.
//
// Main thread only.

#include <memory>

#include "Vantel/widgets/DralCustomSwitch.h"

class qmxUISegment : public DralCustomSwitch {
 public:
  QMX_VIEW(qmxUISegment, DralCustomSwitch)

  // The separator's view tag.
  static constexpr int64_t kSeperatorTag = 0x1234;
  static constexpr double kChosenFontSize = 22;
  static constexpr double kOtherFontSize = 18;

  void InitFrame(const platform::Rect& rect) override;
  using DralCustomSwitch::setOn;
  // The animation flag is not used: nothing moves.
  void setOn(bool on, bool animated) override;
  // Styles both labels for the current state (the colour setters with an argument are the
  // base's, which recolour only).
  using DralCustomSwitch::setTextColor;
  void setTextColor();
  // Puts the image (none: "qmxTitleSepLine") 12 points after the left label, as high as
  // the label's line when that is higher than the image; nothing without an image or with
  // one of no width.
  void setMiddleSeperator(std::shared_ptr<const platform::Image> image);
  std::shared_ptr<platform::ImageView> seperatorView() const;

  void touchesBegan(const platform::Touches& touches) override;
  void touchesEnded(const platform::Touches& touches) override;

 protected:
  qmxUISegment() = default;
  void init(const platform::Rect& frame) override;
};
