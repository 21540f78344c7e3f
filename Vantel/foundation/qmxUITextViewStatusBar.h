#pragma once
// qmxUITextViewStatusBar: the read-only text of the status-bar banner. A scroll view whose
// content is the text wrapped at the view's width less a padding on either side, one line
// after the other from the top, so the banner shows one line at a time by moving the content
// offset a line on. The content size follows the text, the font and the width.
//
// A touch that ends on it is reported to its delegate (not retained) with no sender, then
// handed on along the responder chain.

#include <memory>
#include <string>
#include <vector>

#include "Vantel/foundation/qmxStatusBarDelegate.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextStyle.h"

class qmxUITextViewStatusBar : public platform::ScrollView {
 public:
  QMX_VIEW(qmxUITextViewStatusBar, platform::ScrollView)

  // Space left and right of each line, as the platform's text views keep it.
  static constexpr double kLinePadding = 5;

  std::shared_ptr<qmxStatusBarDelegate> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<qmxStatusBarDelegate> delegate) { qmxDelegate_ = std::move(delegate); }

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const platform::Font& font() const { return font_; }
  void setFont(const platform::Font& font);
  const platform::Color& textColor() const { return textColor_; }
  void setTextColor(const platform::Color& color);
  platform::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(platform::TextAlignment alignment);
  // Only the switch is kept: the banner's text is never edited.
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }

  void setFrame(const platform::Rect& frame) override;
  void drawRect(platform::Context& context, const platform::Rect& rect) const override;
  void touchesEnded(const platform::Touches& touches) override;

 protected:
  qmxUITextViewStatusBar() = default;
  void init(const platform::Rect& frame) override;

 private:
  // The content size from the wrapped text at the current width.
  void updateContentSize();
  std::vector<std::string> lines() const;

  std::weak_ptr<qmxStatusBarDelegate> qmxDelegate_;
  std::string text_;
  platform::Font font_ = platform::Font::systemFont(12);
  platform::Color textColor_ = platform::Color::black();
  platform::TextAlignment alignment_ = platform::TextAlignment::Left;
  bool editable_ = true;
};
