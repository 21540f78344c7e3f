#pragma once
// SearchBar: a bar holding one search field, built on the text field. The bar draws its
// background (the background image when set, else the bar tint, else the platform's grey,
// half see-through while translucent) and keeps the field inset in it; the field shows the
// placeholder, takes the typed text and asks the bar's delegate before it takes the focus.
// Its return key is the search key: pressing it tells the delegate.
//
// The tint colours are kept as the host sets them; nothing means the platform's own.
//
// Main thread only, as all view work.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/SearchBarDelegate.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"

namespace platform {

class SearchBar : public View, public TextFieldDelegate {
 public:
  QMX_VIEW(SearchBar, View)

  // The inset of the field inside the bar.
  static constexpr double kFieldInsetX = 6;
  static constexpr double kFieldInsetY = 4;

  const std::string& text() const { return field_->text(); }
  void setText(std::string text) { field_->setText(std::move(text)); }
  const std::string& placeholder() const { return field_->placeholder(); }
  void setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }
  AutocapitalizationType autocapitalizationType() const { return field_->autocapitalizationType(); }
  void setAutocapitalizationType(AutocapitalizationType type) { field_->setAutocapitalizationType(type); }
  AutocorrectionType autocorrectionType() const { return field_->autocorrectionType(); }
  void setAutocorrectionType(AutocorrectionType type) { field_->setAutocorrectionType(type); }

  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent);
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);
  const std::optional<Color>& barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color);
  // Stretched over the bar; nothing draws the tint or the grey instead.
  const std::shared_ptr<const Image>& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(std::shared_ptr<const Image> image);

  // Not retained.
  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

  // The field the bar is built on (for its keyboard, font and focus).
  const std::shared_ptr<TextField>& searchField() const { return field_; }
  bool isEditing() const { return field_->isEditing(); }

  // Focus goes to the field, when the delegate lets it.
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // Places the field at once, so a touch finds it before the next layout pass.
  void setFrame(const Rect& frame) override;
  void drawRect(Context& context, const Rect& rect) const override;

  // ---- TextFieldDelegate of the field ----
  bool textFieldShouldBeginEditing(TextField& textField) override;
  void textFieldDidBeginEditing(TextField& textField) override;
  void textFieldDidEndEditing(TextField& textField) override;
  bool textFieldShouldReturn(TextField& textField) override;

 protected:
  SearchBar() = default;
  void init(const Rect& frame) override;
  void layoutSubviews() override;

 private:
  void textDidChange();

  std::shared_ptr<TextField> field_;
  bool translucent_ = false;
  std::optional<Color> tintColor_;
  std::optional<Color> barTintColor_;
  std::shared_ptr<const Image> backgroundImage_;
  std::weak_ptr<SearchBarDelegate> delegate_;
};

}  // namespace platform
