/*
 * Turns a property string into a working multi-line input, then reacts to focus and to changes of
 * its text. Creation registers for the platform's change notification before the string is
 * applied; setProperty stores the settings, then sets the font, which measures the line limits,
 * and last the frame, which uses them. A change comes back through textViewDidChange, which runs
 * setFrame again for the growth rule and then applies the length limit. On a phone, taking the
 * focus binds the shared stock keyboard to the view and giving it up unbinds it, so the keyboard's
 * current text view is state shared with other inputs.
 */
#include "Vantel/forms/qmxUITextView.h"

#include <cmath>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/CGRectMakeqmxNSString.h"
#include "Vantel/forms/qmxFocusMethod.h"
#include "Vantel/forms/qmxKeyBoardNotifications.h"
#include "Vantel/forms/qmxKeyboardView.h"
#include "Vantel/forms/qmxPropertyText.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"

namespace {

using platform::Color;

// Makes the method reachable by name, because becomeFirstResponder sends it as an action string.
// The string here and the one sent there must stay the same.
const bool g_methodsRegistered =
    qmxAddFocusMethod("qmxUITextViewGainedFocus:", &qmxUITextView::qmxUITextViewGainedFocus);

constexpr auto nonEmpty = qmxPropertyNonEmpty;

bool isPad() { return platform::Environment::current().isPad(); }

constexpr double kNoMaximum = std::numeric_limits<double>::max();

}  // namespace

std::shared_ptr<qmxUITextView> qmxUITextView::initWithProperty(std::string_view property) {
  (void)g_methodsRegistered;
  auto view = platform::View::create<qmxUITextView>();
  view->qmxdelegate_.reset();
  view->tagcode_.reset();
  // Registered without a sender, so the changes of other text views arrive too; textViewDidChange
  // sorts them out.
  platform::NotificationCenter::defaultCenter().addObserver<qmxUITextView>(
      view, std::string(platform::kTextViewTextDidChangeNotification), nullptr,
      [](qmxUITextView& v, const platform::Notification& n) { v.textViewDidChange(n); });
  view->setProperty(property);
  return view;
}

qmxUITextView::~qmxUITextView() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  tagcode_.reset();
  qmxdelegate_.reset();
}

void qmxUITextView::setQmxdelegate(std::weak_ptr<qmxUIBaseViewTextDelegate> delegate) {
  qmxdelegate_ = delegate;
  // The weak pointer is locked to convert it to the platform's delegate type; a delegate that is
  // already gone leaves the platform one empty.
  setDelegate(std::weak_ptr<platform::TextViewDelegate>(delegate.lock()));
}

// Applies defaults first and the keys over them, so a second call with a shorter string drops the
// earlier tag code, required flag, keyboard bits and line limits. The length limit, text colour,
// secure state and editable state are not reset and keep their values unless a key sets them.
void qmxUITextView::setProperty(std::string_view property) {
  tagcode_.reset();
  qmxcheckdate_ = false;
  qmxsendaction_ = false;
  qmxKeyboardType_ = kQmxKeyboardIsSys;
  layer().setCornerRadius(5);
  setTextAlignment(platform::TextAlignment::Left);
  layer().setBorderColor(Color::lightGray());
  // White has to come before "enabled" is read, since setEditable(false) replaces it with the
  // clear colour.
  setBackgroundColor(Color::whiteColor());
  setAutocorrectionType(platform::AutocorrectionType::No);
  // The counts are stored bare here and below; setFont turns them into heights once the font is
  // known.
  maxNumberOfLines_ = 0;
  minNumberOfLines_ = 0;
  minHeight_ = 0;
  maxHeight_ = kNoMaximum;
  platform::KeyboardType keyboard = platform::KeyboardType::Default;
  platform::Font font = platform::Font::named(g_nsFontName.get(), g_fDefaultFontSize.load());
  std::string rect = ",,,";

  if (!property.empty()) {
    platform::Dictionary dict;
    setqmxProperty(dict, property);
    if (const std::string* v = nonEmpty(dict, "tag")) tagcode_ = *v;
    if (const std::string* v = nonEmpty(dict, "rect")) rect = *v;
    if (const std::string* v = nonEmpty(dict, "keyboardtype"); v && *v == "number") {
      // Clearing the bit lets setKeyboardType choose the stock keyboard. The "type" words are
      // added later, so "number" together with "issys" ends with the platform keyboard after all.
      qmxKeyboardType_ &= ~kQmxKeyboardIsSys;
      keyboard = platform::KeyboardType::NumbersAndPunctuation;
    }
    if (const std::string* v = nonEmpty(dict, "maxlines")) maxNumberOfLines_ = platform::intValue(*v);
    if (const std::string* v = nonEmpty(dict, "minlines")) minNumberOfLines_ = platform::intValue(*v);
    // Read without nonEmpty, so that an absent, empty or non-string value clears the text instead
    // of leaving the old one.
    const platform::Value* textValue = dict.find("text");
    const std::string* text = textValue ? textValue->asString() : nullptr;
    setText(text ? platform::replaceAll(platform::replaceAll(*text, "\\n", "\n"), "\\r", "\r") : std::string());
    if (const std::string* v = nonEmpty(dict, "textalignment")) {
      setTextAlignment(*v == "right"    ? platform::TextAlignment::Right
                       : *v == "center" ? platform::TextAlignment::Center
                                        : platform::TextAlignment::Left);
    }
    if (const std::string* v = nonEmpty(dict, "font")) font = font.withSize(platform::doubleValue(*v));
    if (const std::string* v = nonEmpty(dict, "enabled")) {
      const bool on = platform::intValue(*v) != 0;
      setEditable(on);
      setUserInteractionEnabled(on);
    }
    if (const std::string* v = nonEmpty(dict, "textcolor")) setTextColor(colorWithQmxRGBStr(*v));
    if (const std::string* v = nonEmpty(dict, "checkdata")) qmxcheckdate_ = platform::intValue(*v) != 0;
    if (const std::string* v = nonEmpty(dict, "password")) setSecureTextEntry(platform::intValue(*v) != 0);
    if (const std::string* v = nonEmpty(dict, "maxlen")) maxlen_ = platform::intValue(*v);
    // Depends on maxlen_, so its key has to be read after "maxlen".
    if (const std::string* v = nonEmpty(dict, "maxaction")) qmxsendaction_ = platform::intValue(*v) != 0 && maxlen_ > 0;
    if (const std::string* v = nonEmpty(dict, "type")) {
      // These words match in either case, since the value is lowered first; unknown words are
      // ignored.
      for (const std::string& word : platform::split(platform::toLowerAscii(*v), "&")) {
        if (word == "isnumber") qmxKeyboardType_ |= kQmxKeyboardIsNumber;
        else if (word == "noabc") qmxKeyboardType_ |= kQmxKeyboardNoAbc;
        else if (word == "nodot") qmxKeyboardType_ |= kQmxKeyboardNoDot;
        else if (word == "issys") qmxKeyboardType_ |= kQmxKeyboardIsSys;
      }
    }
    // Comes after the bits are complete, because setKeyboardType reads the issys bit.
    setKeyboardType(keyboard);
  }
  // Needed even when no size was given: it computes the limit heights that setFrame below relies
  // on.
  setFont(font);

  const double width = platform::Environment::current().screenBounds().width() - 30;
  const bool pad = isPad();
  setFrame(CGRectMakeqmxNSString(rect, 10, pad ? 1 : 3, width, pad ? 32 : 37, width, pad ? 35 : 44));
}

bool qmxUITextView::onCheckdata() const {
  // A required view must hold text unless it is hidden, as a required text field must.
  return !qmxcheckdate_ || isHidden() || !text().empty();
}

void qmxUITextView::setKeyboardType(platform::KeyboardType type) {
  const bool stock = type == platform::KeyboardType::NumbersAndPunctuation ||
                     type == platform::KeyboardType::NumberPad || type == platform::KeyboardType::DecimalPad ||
                     type == platform::KeyboardType::PhonePad;
  if (!isPad() && (qmxKeyboardType_ & kQmxKeyboardIsSys) == 0 && stock) {
    // The input view takes the place of the platform keyboard, so the platform type is left
    // neutral.
    TextView::setKeyboardType(platform::KeyboardType::Default);
    if (auto keyboard = qmxKeyboardView::shareKeyboardView()) setInputView(keyboard);
    return;
  }
  TextView::setKeyboardType(type);
  // Drops a stock keyboard that an earlier call may have installed.
  setInputView(nullptr);
}

void qmxUITextView::setEditable(bool editable) {
  TextView::setEditable(editable);
  if (!editable) setBackgroundColor(Color::clear());
}

// Both limits are computed anew from the stored counts. The frame is not touched here; the new
// heights take effect at the next setFrame.
void qmxUITextView::setFont(const platform::Font& font) {
  TextView::setFont(font);
  setMaxNumberOfLines(maxNumberOfLines_);
  setMinNumberOfLines(minNumberOfLines_);
}

double qmxUITextView::heightOfLines(int32_t lines) const {
  // What a text of that many lines takes in this view: the lines in the view's font plus
  // the text container's insets.
  const double line = platform::TextMeasurer::current()->lineHeight(font());
  // The product is rounded up, not the single line: 3 lines of 16.3 give 48.9, so 49, and insets
  // of 8 and 8 make 65.
  return std::ceil(line * lines) + textContainerInset().top + textContainerInset().bottom;
}

void qmxUITextView::setMaxNumberOfLines(int32_t lines) {
  if (lines < 1) {
    maxNumberOfLines_ = 0;
    maxHeight_ = kNoMaximum;
    return;
  }
  maxNumberOfLines_ = lines;
  maxHeight_ = heightOfLines(lines);
}

void qmxUITextView::setMinNumberOfLines(int32_t lines) {
  if (lines < 1) {
    minNumberOfLines_ = 0;
    minHeight_ = 0;
    return;
  }
  minNumberOfLines_ = lines;
  minHeight_ = heightOfLines(lines);
}

// Sets the given frame, then corrects its height to the content's, held between the limits; with
// neither limit the given frame stands. With lines of 20 and insets of 16 together, 2 to 4 lines
// mean 56 to 96: content of 36 gives 56, 76 gives 76 and 120 gives 96. The correction calls
// TextView::setFrame directly, so the method does not re-enter itself.
void qmxUITextView::setFrame(const platform::Rect& frame) {
  if (frame.isEmpty()) return;
  TextView::setFrame(frame);
  const double content = contentSize().height;
  double height = content;
  if (minNumberOfLines_ != 0 && minHeight_ > 0) height = std::max(minHeight_, content);
  else minHeight_ = 0;
  if (maxNumberOfLines_ != 0 && maxHeight_ > 0) height = std::min(height, maxHeight_);
  else maxHeight_ = kNoMaximum;
  const platform::Rect current = this->frame();
  if ((minNumberOfLines_ == 0 && maxNumberOfLines_ == 0) || current.height() == height) return;
  // The top offset is counted twice, as if the same gap lay below: a height of 76 at y 3 is
  // reported as 82.
  if (auto d = qmxdelegate()) d->qmxUIBaseView_willChangeHeight(*this, height + 2 * current.minY());
  double next = height;
  if (height < current.height()) {
    // Shrinking goes to the height of one line of the text first; the next change sets
    // the computed height again.
    next = std::ceil(platform::TextMeasurer::current()->lineHeight(font())) + textContainerInset().top +
           textContainerInset().bottom;
  }
  TextView::setFrame(platform::Rect(current.origin, platform::Size{current.width(), next}));
}

bool qmxUITextView::becomeFirstResponder() {
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  const bool ok = TextView::becomeFirstResponder();
  if (ok) {
    // The keyboard gets its target first, then the forms hear of the focus and can move. The
    // notification carries the view's address, by which a container recognises its own control.
    platform::Application::shared()->sendAction("qmxUITextViewGainedFocus:", nullptr, keep);
    platform::NotificationCenter::defaultCenter().post(std::string(kQmxShowKeyBoardNotification), this);
  }
  return ok;
}

void qmxUITextView::qmxUITextViewGainedFocus(const std::shared_ptr<platform::Object>& sender) {
  if (isPad()) return;
  const std::shared_ptr<qmxKeyboardView> keyboard = qmxKeyboardView::shareKeyboardView();
  if (!keyboard) return;
  auto view = std::dynamic_pointer_cast<platform::View>(sender);
  // A sender that is not a view falls back to this one.
  keyboard->setTextView(view ? view : sharedAs<platform::View>());
  if ((qmxKeyboardType_ & kQmxKeyboardIsSys) == 0) keyboard->addCustomButton("More-Key", "123");
  keyboard->setKeyboardViewType(qmxKeyboardType_);
}

bool qmxUITextView::resignFirstResponder() {
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  if (!isPad()) {
    // Clears the keyboard only while it still serves this view: if another input has already taken
    // it over, clearing here would leave that one without its target.
    if (auto keyboard = qmxKeyboardView::shareKeyboardView(); keyboard && keyboard->textView().get() == this) {
      keyboard->removeCustomButton();
      keyboard->setTextView(nullptr);
    }
  }
  return TextView::resignFirstResponder();
}

void qmxUITextView::textViewDidChange(const platform::Notification& notification) {
  // The notification carries the view, and the view its text: the trace names the view only.
  if ((g_qmxLogLevel.load() & 4) != 0) qmxConsoleLog(notification.name + " " + description());
  // Without this test another view's typing would resize and cut this one.
  if (notification.sender != static_cast<const void*>(this)) return;
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  // The same frame with new content runs the growth rule again, and does so on the text before it
  // is cut.
  setFrame(frame());
  const std::string t = text();
  const auto length = static_cast<int64_t>(platform::utf16Length(t));
  // With maxlen 5, "abcdef" becomes "abcde", while four letters and a character of two units count
  // 6 and become the four letters. Exactly 5 units end editing; 4 are just reported.
  if (!t.empty() && maxlen_ > 0 && length >= maxlen_) {
    if (length > maxlen_) {
      setText(platform::utf16Prefix(t, static_cast<size_t>(maxlen_)));
      return;
    }
    resignFirstResponder();
    if (auto d = qmxdelegate()) d->qmxUIBaseView_textchange(*this, text());
    // The delegate is looked up again, as the first report may have released it.
    if (qmxsendaction_)
      if (auto d = qmxdelegate()) d->qmxUIBaseView_textmaxlen(*this, text());
    return;
  }
  if (auto d = qmxdelegate()) d->qmxUIBaseView_textchange(*this, text());
}

platform::Rect qmxUITextView::textRectForBounds(const platform::Rect& bounds) const {
  // The left edge moves by 5 and the width shrinks by the same, so the right edge stays: 0 to 200
  // becomes 5 to 200.
  return platform::Rect(bounds.minX() + 5, bounds.minY(), bounds.width() - 5, bounds.height());
}

platform::Rect qmxUITextView::editingRectForBounds(const platform::Rect& bounds) const {
  return textRectForBounds(bounds);
}
