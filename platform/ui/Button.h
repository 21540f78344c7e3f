#pragma once
// Button: a control showing a title and an image over a background image, each
// set per control state. A state without its own value shows the normal state's.
// The title is drawn by titleLabel() and the image by imageView(), both subviews
// laid out side by side (image first) by the content alignments and insets.
//
// The per-state setters and the title lookup are virtual: a control built from buttons
// (a container whose title lives in an inner button) takes them over, so that helpers
// working on any button reach what the control shows. The button's own content always
// comes from its own per-state values.

#include <map>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

// The platform's numbering.
enum class ButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

class Button : public Control {
 public:
  QMX_VIEW(Button, Control)

  static std::shared_ptr<Button> buttonWithType(ButtonType type);

  ButtonType buttonType() const { return type_; }

  virtual void setTitle(std::string title, ControlState state);
  // The title of the state, else the normal state's, else "".
  virtual std::string titleForState(ControlState state) const;
  virtual void setTitleColor(const Color& color, ControlState state);
  Color titleColorForState(ControlState state) const;
  virtual void setImage(std::shared_ptr<const Image> image, ControlState state);
  std::shared_ptr<const Image> imageForState(ControlState state) const;
  virtual void setBackgroundImage(std::shared_ptr<const Image> image, ControlState state);
  std::shared_ptr<const Image> backgroundImageForState(ControlState state) const;

  std::string currentTitle() const { return titleForState(state()); }
  Color currentTitleColor() const { return titleColorForState(state()); }
  std::shared_ptr<const Image> currentImage() const { return imageForState(state()); }
  std::shared_ptr<const Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  // The title label's font.
  const Font& font() const { return titleLabel_->font(); }
  void setFont(const Font& font);

  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);

  // A soft white glow at the centre while the button is highlighted (pressed), drawn
  // as rings of this outer radius and less over the button's title and picture (a pressed
  // icon lightens), clipped to the button.
  static constexpr double kTouchGlowRadius = 20;
  bool showsTouchWhenHighlighted() const { return showsTouch_; }
  void setShowsTouchWhenHighlighted(bool on);

  Size sizeThatFits(Size size) const override;
  void drawRect(Context& context, const Rect& rect) const override;
  bool drawsOverSubviews() const override { return showsTouch_ && isHighlighted(); }
  void drawOverSubviews(Context& context, const Rect& rect) const override;

 protected:
  explicit Button(ButtonType type = ButtonType::Custom) : type_(type) {}
  void init(const Rect& frame) override;
  void layoutSubviews() override;
  void stateDidChange() override;

 private:
  // Shows the current state's title, colour and image.
  void updateContent();
  // The button's own title of the state, whatever a subclass answers.
  std::string ownTitle(ControlState state) const;
  Size titleSize() const;
  template <typename T>
  void setForState(std::map<unsigned, T>& values, T value, ControlState state);

  ButtonType type_ = ButtonType::Custom;
  std::map<unsigned, std::string> titles_;  // by state bits
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, std::shared_ptr<const Image>> images_;
  std::map<unsigned, std::shared_ptr<const Image>> backgroundImages_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool showsTouch_ = false;
};

}  // namespace platform
