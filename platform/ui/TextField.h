#pragma once
// TextField: a single-line text input. It takes the focus when touched (or asked), then
// the keyboard shows (Keyboard) and types into it: typed, pasted and deleted text is
// offered to the delegate first, then the field posts kTextFieldTextDidChangeNotification
// (sender: the field) and sends EditingChanged. Setting the text directly does neither.
// A secure field draws a dot per character; its text never appears in its description.
//
// The cursor is a UTF-16 index (as the platform counts) that never falls inside a
// character; setting the text puts it at the end.
//
// Subclasses place the text and draw the placeholder through the protected hooks.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Control.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextStyle.h"

namespace platform {

inline constexpr std::string_view kTextFieldTextDidBeginEditingNotification =
    "UITextFieldTextDidBeginEditingNotification";
inline constexpr std::string_view kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr std::string_view kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// The platform's numbering.
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

class TextField : public Control, public TextInput {
 public:
  QMX_VIEW(TextField, Control)

  const std::string& text() const override { return text_; }
  void setText(std::string text) override;
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double size) { minimumFontSize_ = size; }
  AutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
  void setAutocapitalizationType(AutocapitalizationType type) { autocapitalization_ = type; }
  AutocorrectionType autocorrectionType() const { return autocorrection_; }
  void setAutocorrectionType(AutocorrectionType type) { autocorrection_ = type; }

  KeyboardType keyboardType() const override { return keyboardType_; }
  // Takes effect at the next focus, or at reloadInputViews.
  virtual void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  std::shared_ptr<View> inputView() const override { return inputView_; }
  void setInputView(std::shared_ptr<View> view) override { inputView_ = std::move(view); }
  std::shared_ptr<View> inputAccessoryView() const override { return accessoryView_; }
  void setInputAccessoryView(std::shared_ptr<View> view) { accessoryView_ = std::move(view); }
  void reloadInputViews() override;

  // Shown at the left and right ends, inside the field.
  const std::shared_ptr<View>& leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<View> view);

  // Not retained.
  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isEditing() const { return editing_; }
  // The cursor (an empty selection) or the selection, in UTF-16 units.
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);

  // Typing.
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void returnKeyPressed() override;

  bool canBecomeFirstResponder() const override;
  bool canResignFirstResponder() const override;

  // Where the parts go, in the field's coordinates.
  virtual Rect textRectForBounds(const Rect& bounds) const;
  virtual Rect editingRectForBounds(const Rect& bounds) const;
  virtual Rect placeholderRectForBounds(const Rect& bounds) const;
  virtual Rect clearButtonRectForBounds(const Rect& bounds) const;
  virtual Rect leftViewRectForBounds(const Rect& bounds) const;
  virtual Rect rightViewRectForBounds(const Rect& bounds) const;
  // Whether the clear button shows now.
  bool isClearButtonShown() const;
  // The text as drawn: a dot per character when secure.
  std::string displayedText() const;
  // The font the text is drawn with: smaller when it adjusts to the width.
  Font drawnFont() const;

  void drawRect(Context& context, const Rect& rect) const override;
  void touchesEnded(const Touches& touches) override;

 protected:
  TextField() = default;
  void init(const Rect& frame) override;
  void layoutSubviews() override;
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

  // Drawing hooks: the text in its rectangle, and the placeholder when the text is empty.
  virtual void drawTextInRect(Context& context, const Rect& rect) const;
  virtual void drawPlaceholderInRect(Context& context, const Rect& rect) const;

 private:
  // Replaces the UTF-16 range by the text when the delegate agrees; then notifies.
  void replace(TextRange range, std::string_view replacement);
  void textDidChange();
  template <typename T>
  void change(T& member, T value);

  std::string text_;
  std::string placeholder_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  bool secure_ = false;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool adjustsFontSize_ = false;
  double minimumFontSize_ = 0;
  AutocapitalizationType autocapitalization_ = AutocapitalizationType::Sentences;
  AutocorrectionType autocorrection_ = AutocorrectionType::Default;
  KeyboardType keyboardType_ = KeyboardType::Default;
  std::shared_ptr<View> inputView_;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<View> leftView_;
  std::shared_ptr<View> rightView_;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
  TextRange selection_;
};

}  // namespace platform
