#pragma once
// qmxUITextView: the multi-line text input of the forms, configured by a property string.
// It limits the length of its text, can use the shared stock keyboard on a phone (only
// when asked: "keyboardtype" "number"), posts "QMX_ShowKeyBoard" when it takes the focus,
// reports editing to one delegate (not retained; it becomes the platform delegate too),
// and can grow with its text between a minimum and a maximum number of lines, telling the
// delegate before its height changes.
//
// Property keys, applied in this order by setProperty (a key with an empty value counts
// as absent; words compare in their exact case):
//    1 "tag"  2 "rect" (x 10, y 3 (1 on a tablet), width screen - 30, height 37 (32);
//              "%" of (screen - 30) and 44 (35))
//    3 "keyboardtype"  "number": the stock keyboard on a phone; anything else is ignored
//    4 "maxlines"  5 "minlines"  line counts of the growth rule (0: no limit)
//    6 "text"      always applied; "\n" and "\r" written as backslash and letter become
//                  line breaks
//    7 "textalignment"  "right", "center", else left
//    8 "font"      size of g_nsFontName    9 "enabled" (not editable: clear background)
//   10 "textcolor" 11 "checkdata"  12 "password"  13 "maxlen"  14 "maxaction"
//   15 "type"      words joined by "&": isnumber, noabc, nodot, issys (keyboard bits)
//
// Only a view made by initWithProperty hears its own changes. A change by the user first
// runs the growth rule; then a text longer than maxlen is cut to maxlen UTF-16 units at a
// whole character without a report, and reaching maxlen exactly ends editing and reports.
// Typed text never reaches the console.
//
// Main thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Vantel/forms/qmxUIBaseViewDelegate.h"
#include "Vantel/forms/qmxUIBaseViewTextDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TextView.h"

class qmxUITextView : public platform::TextView, public qmxUIBaseViewDelegate {
 public:
  QMX_VIEW(qmxUITextView, platform::TextView)

  static std::shared_ptr<qmxUITextView> initWithProperty(std::string_view property);
  ~qmxUITextView() override;

  void setProperty(std::string_view property);

  std::optional<std::string> getqmxUIBaseViewValue() const override { return text(); }
  // Sets the text; no change is reported.
  void setqmxUIBaseViewValue(const std::optional<std::string>& value) override { setText(value.value_or("")); }
  const std::optional<std::string>& qmxtagcode() const override { return tagcode_; }
  void setQmxtagcode(std::optional<std::string> tagcode) override { tagcode_ = std::move(tagcode); }

  std::shared_ptr<qmxUIBaseViewTextDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  // Also the platform delegate.
  void setQmxdelegate(std::weak_ptr<qmxUIBaseViewTextDelegate> delegate);

  bool qmxcheckdate() const { return qmxcheckdate_; }
  void setQmxcheckdate(bool on) { qmxcheckdate_ = on; }
  bool qmxsendaction() const { return qmxsendaction_; }
  void setQmxsendaction(bool on) { qmxsendaction_ = on; }
  int32_t maxlen() const { return maxlen_; }
  void setMaxlen(int32_t length) { maxlen_ = length; }
  int32_t qmxKeyboardType() const { return qmxKeyboardType_; }
  void setQmxKeyboardType(int32_t bits) { qmxKeyboardType_ = bits; }

  // YES unless the view must be filled ("checkdata"), is visible and is empty.
  bool onCheckdata() const;

  // On a phone, without bit issys, the numeric types select the stock keyboard.
  void setKeyboardType(platform::KeyboardType type) override;
  // Not editable also clears the background.
  void setEditable(bool editable) override;
  // Measures the line heights again with the new font.
  void setFont(const platform::Font& font);
  int32_t maxNumberOfLines() const { return maxNumberOfLines_; }
  int32_t minNumberOfLines() const { return minNumberOfLines_; }
  void setMaxNumberOfLines(int32_t lines);
  void setMinNumberOfLines(int32_t lines);
  // The heights of those line counts (the largest double and 0 without a limit).
  double maxHeight() const { return maxHeight_; }
  double minHeight() const { return minHeight_; }
  // The frame, then the growth rule; an empty or null rectangle is ignored.
  void setFrame(const platform::Rect& frame) override;

  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // Sent through the responder chain when the view took the focus.
  virtual void qmxUITextViewGainedFocus(const std::shared_ptr<platform::Object>& sender);
  void textViewDidChange(const platform::Notification& notification);

  platform::Rect textRectForBounds(const platform::Rect& bounds) const;
  platform::Rect editingRectForBounds(const platform::Rect& bounds) const;

 protected:
  qmxUITextView() = default;

 private:
  double heightOfLines(int32_t lines) const;

  std::optional<std::string> tagcode_;
  std::weak_ptr<qmxUIBaseViewTextDelegate> qmxdelegate_;
  bool qmxcheckdate_ = false;
  bool qmxsendaction_ = false;
  int32_t maxlen_ = 0;
  int32_t qmxKeyboardType_ = 8;
  int32_t maxNumberOfLines_ = 0;
  int32_t minNumberOfLines_ = 0;
  double maxHeight_ = std::numeric_limits<double>::max();
  double minHeight_ = 0;
};
