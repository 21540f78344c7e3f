#pragma once
// TextView: a scrolling view of a multi-line text, wrapped at words to its width.
// The text sits inside the text-container inset (8 points above and below by
// default) and the line-fragment padding (5 points left and right), as on the
// platform; the content size is the wrapped text's height plus those insets, by the
// view's width, and follows every change of text, font, insets or width.
//
// The text is kept as an attributed string: setText gives the whole text the view's
// font and colour; setAttributedText keeps the runs given. Setting the font, colour or
// alignment applies to the whole text, as the platform does.
//
// An editable view takes the focus when touched (or asked); the keyboard then types into
// it: typed, pasted and deleted text is offered to the delegate (not retained) first,
// then the view posts kTextViewTextDidChangeNotification (sender: the view) and tells the
// delegate; the return key types a line feed. Typed text keeps the attributes of the
// character before it. Setting the text directly announces nothing. While the text is
// taller than the view, the view scrolls to keep the end of the text in sight.

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/AttributedString.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextStyle.h"
#include "platform/ui/TextViewDelegate.h"

namespace platform {

inline constexpr std::string_view kTextViewTextDidBeginEditingNotification =
    "UITextViewTextDidBeginEditingNotification";
inline constexpr std::string_view kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr std::string_view kTextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

class TextView : public ScrollView, public TextInput {
 public:
  QMX_VIEW(TextView, ScrollView)

  const std::string& text() const override { return attributed_.string(); }
  void setText(std::string text) override;
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);

  // Every run with its font and colour filled in from the view's where unset.
  AttributedString attributedText() const;
  // The view's font and colour become those of the first character, as on the platform.
  void setAttributedText(const AttributedString& text);

  bool isEditable() const { return editable_; }
  // A view made read-only while it has the focus gives the focus up.
  virtual void setEditable(bool editable);
  // A secure view draws a dot per character.
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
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

  bool isEditing() const { return editing_; }
  // The cursor or the selection, in UTF-16 units, never inside a character.
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);
  void insertText(std::string_view text) override;
  void deleteBackward() override;

  bool canBecomeFirstResponder() const override;
  bool canResignFirstResponder() const override;
  void touchesEnded(const Touches& touches) override;
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }

  const EdgeInsets& textContainerInset() const { return textContainerInset_; }
  void setTextContainerInset(const EdgeInsets& insets);
  double lineFragmentPadding() const { return lineFragmentPadding_; }
  void setLineFragmentPadding(double padding);

  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Where the text is laid out, in content coordinates: inside the container inset and
  // the padding, as high as the wrapped text.
  Rect textRect() const;
  // The width `size` offers, and the height the text needs at that width.
  Size sizeThatFits(Size size) const override;
  void setFrame(const Rect& frame) override;
  void drawRect(Context& context, const Rect& rect) const override;

 protected:
  TextView() = default;
  void init(const Rect& frame) override;
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  // Height of the wrapped text at a view width.
  double textHeight(double viewWidth) const;
  double textWidth(double viewWidth) const;
  TextStyle textStyle() const;
  void textChanged();
  // Replaces the UTF-16 range by the text when the delegate agrees; then announces it.
  void replace(TextRange range, std::string_view replacement);
  // The text as drawn: dots when secure, with the runs kept.
  AttributedString displayedText() const;

  AttributedString attributed_;
  Font font_ = Font::systemFont(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  bool editable_ = true;
  bool selectable_ = true;
  EdgeInsets textContainerInset_{8, 0, 8, 0};
  double lineFragmentPadding_ = 5;
  std::weak_ptr<TextViewDelegate> delegate_;
  bool secure_ = false;
  AutocorrectionType autocorrection_ = AutocorrectionType::Default;
  KeyboardType keyboardType_ = KeyboardType::Default;
  std::shared_ptr<View> inputView_;
  std::shared_ptr<View> accessoryView_;
  bool editing_ = false;
  TextRange selection_;
};

}  // namespace platform
