#pragma once
// qmxUITextField: the single-line text input of the forms, configured by a property
// string. It filters what the user types (maximum length at whole characters, decimal
// places of numeric input), chooses between the platform keyboard and the shared stock
// keyboard (qmxKeyboardView), posts "QMX_ShowKeyBoard" when it takes the focus and
// "QMX_HideKeyBoard" whenever it is asked to give it up, and reports editing to one
// delegate (not retained; it becomes the platform delegate too).
//
// Property keys, applied in this order by setProperty (a key with an empty value counts
// as absent; words compare ignoring case unless said otherwise):
//    1 "tag"           tag code
//    2 "rect"          rect string: x 10, y 7 (2 on a tablet), width screen - 30, height
//                      30; "%" of (screen - 30) and 44 (35 on a tablet)
//    3 "keyboardtype"  absent or "number": the stock keyboard on a phone; "chinese",
//                      "numberonly", "email", any other word: that platform keyboard (bit
//                      issys set)
//    4 "placeholder"   5 "cornerradius"   6 "placeholdertextcolor" (r,g,b)
//    7 "textcolor"     absent: the theme's editor text colour
//    8 "text"          always applied (absent: empty); a non-empty text is centred
//    9 "textalignment" "right", "center", else left; the alignment then stays
//   10 "font"          size of g_nsFontName; 0 or less: g_fDefaultFontSize
//   11 "enabled"  12 "password"  13 "checkdata"  14 "maxlen"  15 "placechange" (integers)
//   16 "borderwidth"   absent 0.5
//   (17: a right view becomes 10 wide)
//   18 "backgroundcolor"  image name ending ".png", "clearcolor" or RGB string; absent:
//                      the theme's editor background
//   19 "bordercolor"   absent: the theme's editor border colour
//   20 "maxaction"     report textmaxlen (only with a maxlen above 0)
//   21 "type"          words joined by "&": isnumber, noabc, nodot, issys (keyboard bits)
// setProperty starts from the defaults of a new field, except the tag code, maxlen, the
// place-change flag, the placeholder and the enabled and secure states, which keep their
// values when no key sets them.
//
// Text changes by the user (typing, pasting, the stock keyboard) are filtered, then
// reported: a numeric text with more decimal places than allowed is cut to them (on a
// tablet editing then ends); a text longer than maxlen is cut to maxlen UTF-16 units,
// never inside a character, and reaching maxlen ends editing.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Vantel/forms/qmxUIBaseViewDelegate.h"
#include "Vantel/forms/qmxUIBaseViewTextDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TextField.h"

class qmxUITextField : public platform::TextField, public qmxUIBaseViewDelegate {
 public:
  QMX_VIEW(qmxUITextField, platform::TextField)

  static std::shared_ptr<qmxUITextField> initWithProperty(std::string_view property);
  ~qmxUITextField() override;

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
  int64_t maxlen() const { return maxlen_; }
  void setMaxlen(int64_t length) { maxlen_ = length; }
  int32_t qmxKeyboardType() const { return qmxKeyboardType_; }
  void setQmxKeyboardType(int32_t bits) { qmxKeyboardType_ = bits; }
  int64_t qmxdotvalue() const { return qmxdotvalue_; }
  void setQmxdotvalue(int64_t places) { qmxdotvalue_ = places; }
  bool qmxalignment() const { return qmxalignment_; }
  void setQmxalignment(bool on) { qmxalignment_ = on; }
  const std::optional<platform::Color>& clPlaceHolder() const { return clPlaceHolder_; }
  void setClPlaceHolder(std::optional<platform::Color> color) { clPlaceHolder_ = std::move(color); }
  // Kept for the owner; nothing in the field depends on them.
  bool qmxBPlaceChange() const { return qmxBPlaceChange_; }
  void setQmxBPlaceChange(bool on) { qmxBPlaceChange_ = on; }
  bool qmxHasTips() const { return qmxHasTips_; }
  void setQmxHasTips(bool on) { qmxHasTips_ = on; }
  const std::optional<platform::Color>& clBackGroundColor() const { return clBackGroundColor_; }
  void setClBackGroundColor(std::optional<platform::Color> color) { clBackGroundColor_ = std::move(color); }

  // YES unless the field must be filled ("checkdata"), is visible and is empty.
  bool onCheckdata() const;
  // The decimal rule: YES unless the field is numeric and the part after the first point
  // (up to a second one) has more than qmxdotvalue characters.
  bool CheckValid(std::string_view text) const;

  // On a phone the stock keyboard for the numeric types (unless bit issys); else the
  // platform keyboard of that type.
  void setKeyboardType(platform::KeyboardType type) override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // Sent through the responder chain when the field took the focus: hands the stock
  // keyboard the field, its bits and its decimal places.
  virtual void qmxUITextFieldGainedFocus(const std::shared_ptr<platform::Object>& sender);
  // The change handling (filters, then the delegate); other fields' changes are ignored.
  void textFieldDidChange(const platform::Notification& notification);

  platform::Rect textRectForBounds(const platform::Rect& bounds) const override;
  platform::Rect editingRectForBounds(const platform::Rect& bounds) const override;
  // A touch that begins on the field is not passed on.
  void touchesBegan(const platform::Touches& touches) override;

 protected:
  qmxUITextField() = default;
  void init(const platform::Rect& frame) override;
  void drawPlaceholderInRect(platform::Context& context, const platform::Rect& rect) const override;

 private:
  // The text cut to the allowed decimal places.
  std::string cutToPlaces(const std::string& text) const;

  std::optional<std::string> tagcode_;
  std::weak_ptr<qmxUIBaseViewTextDelegate> qmxdelegate_;
  bool qmxcheckdate_ = false;
  bool qmxsendaction_ = false;
  int64_t maxlen_ = 0;
  int32_t qmxKeyboardType_ = 0;
  int64_t qmxdotvalue_ = 2;
  bool qmxalignment_ = false;
  std::optional<platform::Color> clPlaceHolder_;
  bool qmxBPlaceChange_ = false;
  bool qmxHasTips_ = false;
  std::optional<platform::Color> clBackGroundColor_;
};
