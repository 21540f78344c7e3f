#pragma once
// DralCustomSwitch: a two-position switch drawn from images: the background
// "DralSwitch-A.png" over the whole control, the slider "DralSwitch-B.png" over the chosen
// half, and a label on each half above them (left: onText, right: offText). on NO chooses
// the left half. The label on the slider is drawn in textColor (white when none), the
// other in sliderTextColor (gray when none).
//
// Every touch-down toggles with a 0.3 s slide and sends ValueChanged at once, without
// waiting for the slide. setOn(on), and setOn(on, YES), send ValueChanged too, also for the
// state the switch already has; only setOn(on, NO) changes the state silently.
//
// The views are built from the rectangle given to InitFrame (at creation, the bounds); a
// later frame change moves nothing until InitFrame is called again, except the slider,
// which takes the control's size at the next state change. Subclasses replace the layout
// by overriding InitFrame, which creation dispatches to them.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class DralCustomSwitch : public platform::Control {
 public:
  QMX_VIEW(DralCustomSwitch, platform::Control)

  static constexpr double kSlideDuration = 0.3;

  bool on() const { return on_; }
  void setOn(bool on) { setOn(on, true); }
  virtual void setOn(bool on, bool animated);

  // The texts the labels got at creation ("ON", "OFF"); setOnText and setOffText change
  // the labels only.
  const std::string& onText() const { return onText_; }
  const std::string& offText() const { return offText_; }
  void setOnText(const std::string& text);
  void setOffText(const std::string& text);

  // A colour recolours the labels at once; none only forgets the colour, and the next
  // recolouring uses the fall-back.
  const std::optional<platform::Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<platform::Color> color);
  const std::optional<platform::Color>& sliderTextColor() const { return sliderTextColor_; }
  void setSliderTextColor(std::optional<platform::Color> color);
  // Colours the two labels for the current state.
  void setSwitchTextColor();

  // Builds the views once and frames them from the rectangle's size (its origin is not
  // used here).
  virtual void InitFrame(const platform::Rect& rect);

  const std::shared_ptr<platform::ImageView>& imgViewBG() const { return imgViewBG_; }
  const std::shared_ptr<platform::ImageView>& imgSlider() const { return imgSlider_; }
  const std::shared_ptr<platform::Label>& lblOn() const { return lblOn_; }
  const std::shared_ptr<platform::Label>& lblOff() const { return lblOff_; }

  void touchesBegan(const platform::Touches& touches) override;

 protected:
  DralCustomSwitch() = default;
  void init(const platform::Rect& frame) override;

  // For subclasses that lay out and restyle in their own way.
  void storeOn(bool on) { on_ = on; }
  void setLblOn(std::shared_ptr<platform::Label> label) { lblOn_ = std::move(label); }
  void setLblOff(std::shared_ptr<platform::Label> label) { lblOff_ = std::move(label); }

 private:
  bool on_ = false;
  std::string onText_;
  std::string offText_;
  std::optional<platform::Color> textColor_;
  std::optional<platform::Color> sliderTextColor_;
  // Subviews, owned by the view tree as well.
  std::shared_ptr<platform::ImageView> imgViewBG_;
  std::shared_ptr<platform::ImageView> imgSlider_;
  std::shared_ptr<platform::Label> lblOn_;
  std::shared_ptr<platform::Label> lblOff_;
};
