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
// The view does not edit yet: `editable` is only kept, and the delegate (not retained)
// hears nothing.

#include <memory>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextStyle.h"
#include "platform/ui/TextViewDelegate.h"

namespace platform {

class TextView : public ScrollView {
 public:
  QMX_VIEW(TextView, ScrollView)

  const std::string& text() const { return attributed_.string(); }
  void setText(std::string text);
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
  void setEditable(bool editable) { editable_ = editable; }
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

 private:
  // Height of the wrapped text at a view width.
  double textHeight(double viewWidth) const;
  double textWidth(double viewWidth) const;
  TextStyle textStyle() const;
  void textChanged();

  AttributedString attributed_;
  Font font_ = Font::systemFont(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  bool editable_ = true;
  bool selectable_ = true;
  EdgeInsets textContainerInset_{8, 0, 8, 0};
  double lineFragmentPadding_ = 5;
  std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace platform
