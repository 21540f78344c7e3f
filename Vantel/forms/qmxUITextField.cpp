/*
 * Implements a text field that is configured by a property string, chooses between the shared
 * custom keyboard and the system one, and holds typed text to a number of decimal places and a
 * maximum length. setProperty fills the flags and limits, and setKeyboardType turns the flags into
 * an input view. On gaining focus the field binds the shared keyboard to itself, and on losing
 * focus it lets go of it. In between, each text-change notification passes through
 * textFieldDidChange, which cuts the text where needed and reports to the delegate.
 */
#include "Vantel/forms/qmxUITextField.h"

#include <cmath>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/qmxPropertyText.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/CGRectMakeqmxNSString.h"
#include "Vantel/forms/qmxFocusMethod.h"
#include "Vantel/forms/qmxKeyBoardNotifications.h"
#include "Vantel/forms/qmxKeyboardView.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"

namespace {

using platform::Color;

// Runs during static initialisation. The name must stay equal to the one becomeFirstResponder
// sends, since the handler is registered under it.
const bool g_methodsRegistered =
    qmxAddFocusMethod("qmxUITextFieldGainedFocus:", &qmxUITextField::qmxUITextFieldGainedFocus);

constexpr auto nonEmpty = qmxPropertyNonEmpty;

platform::Font defaultFont(double size = 0) {
  return platform::Font::named(g_nsFontName.get(), size > 0 ? size : g_fDefaultFontSize.load());
}

bool isPad() { return platform::Environment::current().isPad(); }

}  // namespace

std::shared_ptr<qmxUITextField> qmxUITextField::initWithProperty(std::string_view property) {
  auto field = platform::View::create<qmxUITextField>();
  field->setProperty(property);
  return field;
}

// The given frame is replaced at the end of setProperty, which also registers the field for text
// changes.
void qmxUITextField::init(const platform::Rect& frame) {
  (void)g_methodsRegistered;
  TextField::init(frame);
  qmxdelegate_.reset();
  tagcode_.reset();
  setProperty("");
}

qmxUITextField::~qmxUITextField() {
  // Takes out the observer that setProperty registered for this object.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  qmxdelegate_.reset();
  tagcode_.reset();
}

// One object serves as form delegate and as the platform's text field delegate, so both are set
// together. An expired or empty pointer locks to null and clears both.
void qmxUITextField::setQmxdelegate(std::weak_ptr<qmxUIBaseViewTextDelegate> delegate) {
  qmxdelegate_ = delegate;
  setDelegate(std::weak_ptr<platform::TextFieldDelegate>(delegate.lock()));
}

void qmxUITextField::setProperty(std::string_view property) {
  auto& center = platform::NotificationCenter::defaultCenter();
  const std::string changed(platform::kTextFieldTextDidChangeNotification);
  // Removing before adding keeps a single registration however often the string is loaded;
  // otherwise one edit would be handled several times. The registration names no sender, which is
  // why textFieldDidChange compares the sender itself.
  center.removeObserver(this, changed, nullptr);
  if (auto self = sharedAs<qmxUITextField>())
    center.addObserver<qmxUITextField>(self, changed, nullptr,
                                       [](qmxUITextField& field, const platform::Notification& n) {
                                         field.textFieldDidChange(n);
                                       });

  // These values start afresh on every load. The tag code, maxlen_, placeholder and enabled state
  // are not among them: they keep their earlier values unless the string names them.
  qmxcheckdate_ = false;
  qmxsendaction_ = false;
  qmxKeyboardType_ = 0;
  clPlaceHolder_.reset();
  qmxdotvalue_ = 2;
  qmxalignment_ = false;
  setFont(defaultFont());
  setBorderStyle(platform::TextBorderStyle::None);
  layer().setCornerRadius(1.2);
  setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
  setTextAlignment(platform::TextAlignment::Left);
  layer().setBorderColor(Color::lightGray());
  setBackgroundColor(Color::whiteColor());
  setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
  setAutocapitalizationType(platform::AutocapitalizationType::None);
  setAutocorrectionType(platform::AutocorrectionType::No);
  platform::KeyboardType keyboard = platform::KeyboardType::NumbersAndPunctuation;
  std::string rect = ",,,";

  if (!property.empty()) {
    platform::Dictionary dict;
    setqmxProperty(dict, property);
    if (const std::string* v = nonEmpty(dict, "tag")) tagcode_ = *v;
    if (const std::string* v = nonEmpty(dict, "rect")) rect = *v;
    // No keyboard type counts as "number" and clears the system flag, which lets phones use the
    // custom keyboard. Any other word, known or not, sets the flag and so selects a system
    // keyboard.
    const std::string* type = nonEmpty(dict, "keyboardtype");
    if (!type || platform::equalsIgnoringCase(*type, "number")) {
      qmxKeyboardType_ &= ~kQmxKeyboardIsSys;
      keyboard = platform::KeyboardType::NumbersAndPunctuation;
    } else {
      qmxKeyboardType_ |= kQmxKeyboardIsSys;
      if (platform::equalsIgnoringCase(*type, "chinese")) keyboard = platform::KeyboardType::Default;
      else if (platform::equalsIgnoringCase(*type, "numberonly")) keyboard = platform::KeyboardType::NumberPad;
      else if (platform::equalsIgnoringCase(*type, "email")) keyboard = platform::KeyboardType::EmailAddress;
      else keyboard = platform::KeyboardType::NumbersAndPunctuation;
    }
    if (const std::string* v = nonEmpty(dict, "placeholder")) setPlaceholder(*v);
    if (const std::string* v = nonEmpty(dict, "cornerradius")) layer().setCornerRadius(platform::doubleValue(*v));
    if (const std::string* v = nonEmpty(dict, "placeholdertextcolor")) {
      // The appended part makes "120,120,120" into "120,120,120,1" before it is parsed. Setting
      // this colour also switches drawPlaceholderInRect to its single-line style.
      clPlaceHolder_ = colorWithQmxRGBStr(*v + ",1");
      // The redraw runs later on the main queue and keeps the field until then.
      platform::DispatchQueue::main()->async([self = sharedAs<qmxUITextField>()] {
        if (self) self->setNeedsDisplay();
      });
    }
    if (const std::string* v = nonEmpty(dict, "textcolor")) setTextColor(colorWithQmxRGBStr(*v));
    else setTextColor(qmxThemeTextColorEditor());
    const platform::Value* textValue = dict.find("text");
    const std::string* text = textValue ? textValue->asString() : nullptr;
    setText(text ? *text : std::string());
    // A preset text is centred, but only until "textalignment" below overrides it. That key also
    // sets qmxalignment_, without which becomeFirstResponder moves the text to the left when
    // editing starts.
    if (text && !text->empty()) setTextAlignment(platform::TextAlignment::Center);
    if (const std::string* v = nonEmpty(dict, "textalignment")) {
      qmxalignment_ = true;
      setTextAlignment(platform::equalsIgnoringCase(*v, "right")    ? platform::TextAlignment::Right
                       : platform::equalsIgnoringCase(*v, "center") ? platform::TextAlignment::Center
                                                                    : platform::TextAlignment::Left);
    }
    if (const std::string* v = nonEmpty(dict, "font")) setFont(defaultFont(platform::doubleValue(*v)));
    if (const std::string* v = nonEmpty(dict, "enabled")) setEnabled(platform::intValue(*v) != 0);
    if (const std::string* v = nonEmpty(dict, "password")) setSecureTextEntry(platform::intValue(*v) != 0);
    if (const std::string* v = nonEmpty(dict, "checkdata")) qmxcheckdate_ = platform::intValue(*v) != 0;
    if (const std::string* v = nonEmpty(dict, "maxlen")) maxlen_ = platform::longLongValue(*v);
    if (const std::string* v = nonEmpty(dict, "placechange"); v && platform::intValue(*v) != 0)
      qmxBPlaceChange_ = true;
    const std::string* border = nonEmpty(dict, "borderwidth");
    // Without the key the border is 0.5 wide; an explicit "0" is not empty and gives a width of 0.
    layer().setBorderWidth(border ? platform::doubleValue(*border) : 0.5);
    // The right view becomes 10 wide, a width textRectForBounds takes off the text area.
    if (rightView()) {
      const platform::Rect r = rightView()->frame();
      rightView()->setFrame(platform::Rect(r.origin.x, r.origin.y, 10, r.height()));
    }
    if (const std::string* v = nonEmpty(dict, "backgroundcolor")) {
      // A name ending in ".png" becomes a pattern, or clear if the image is not found;
      // "clearcolor" in any case is clear, and all else is read as RGB.
      if (platform::hasSuffix(*v, ".png")) {
        auto image = imageQmxNamed(*v);
        setBackgroundColor(image ? Color::pattern(image) : Color::clear());
      } else if (platform::equalsIgnoringCase(*v, "clearcolor")) {
        setBackgroundColor(Color::clear());
      } else {
        setBackgroundColor(colorWithQmxRGBStr(*v));
      }
    } else {
      setBackgroundColor(qmxThemeBackgroundColorEditor());
    }
    if (const std::string* v = nonEmpty(dict, "bordercolor")) layer().setBorderColor(colorWithQmxRGBStr(*v));
    else layer().setBorderColor(qmxThemeBorderColorEditor());
    // Needs maxlen_, so it has to follow that key. A limit kept from an earlier load counts too.
    if (const std::string* v = nonEmpty(dict, "maxaction")) qmxsendaction_ = platform::intValue(*v) != 0 && maxlen_ > 0;
    if (const std::string* v = nonEmpty(dict, "type")) {
      // Words are joined by "&" and add up: "isnumber&nodot" sets both flags. Case does not
      // matter, and unknown words are ignored.
      for (const std::string& word : platform::split(platform::toLowerAscii(*v), "&")) {
        if (word == "isnumber") qmxKeyboardType_ |= kQmxKeyboardIsNumber;
        else if (word == "noabc") qmxKeyboardType_ |= kQmxKeyboardNoAbc;
        else if (word == "nodot") qmxKeyboardType_ |= kQmxKeyboardNoDot;
        else if (word == "issys") qmxKeyboardType_ |= kQmxKeyboardIsSys;
      }
    }
    // Must follow both "keyboardtype" and "type", because either can set the system flag that
    // setKeyboardType reads. An empty property string skips this and leaves the keyboard as it
    // was.
    setKeyboardType(keyboard);
    setAdjustsFontSizeToFitWidth(true);
  }

  const platform::Rect screen = platform::Environment::current().screenBounds();
  // Both default width and percentage base: 290 on a screen 320 wide.
  const double width = screen.width() - 30;
  const bool pad = isPad();
  setFrame(CGRectMakeqmxNSString(rect, 10, pad ? 2 : 7, width, 30, width, pad ? 35 : 44));
}

// False only for a visible, empty field whose string asked for the check.
bool qmxUITextField::onCheckdata() const { return !qmxcheckdate_ || isHidden() || !text().empty(); }

// Applies only to number fields; other text passes. Only the part between the first dot and a
// second one is counted: with two places "12.34" and "12." pass, while "12.345" fails.
bool qmxUITextField::CheckValid(std::string_view text) const {
  if ((qmxKeyboardType_ & kQmxKeyboardIsNumber) == 0) return true;
  const size_t point = text.find('.');
  if (point == std::string_view::npos) return true;
  const std::string_view rest = text.substr(point + 1);
  const std::string_view fraction = rest.substr(0, rest.find('.'));
  if (fraction.empty()) return true;
  return static_cast<int64_t>(platform::utf16Length(fraction)) <= qmxdotvalue_;
}

// The text must contain a dot, which a failed CheckValid guarantees. With two places "12.345"
// becomes "12.34", and a second dot is dropped with all that follows it. With none, "12.3" becomes
// "12.", which CheckValid accepts. The clamp to 0 keeps a negative count from turning into a huge
// unsigned one.
std::string qmxUITextField::cutToPlaces(const std::string& text) const {
  const size_t point = text.find('.');
  const std::string rest = text.substr(point + 1);
  const std::string fraction = rest.substr(0, rest.find('.'));
  return text.substr(0, point) + "." + platform::utf16Prefix(fraction, static_cast<size_t>(std::max<int64_t>(qmxdotvalue_, 0)));
}

void qmxUITextField::setKeyboardType(platform::KeyboardType type) {
  const bool stock = type == platform::KeyboardType::NumbersAndPunctuation ||
                     type == platform::KeyboardType::DecimalPad || type == platform::KeyboardType::PhonePad;
  // The custom keyboard needs three things: a phone, no system flag and one of the stock types
  // above. Other cases go to the platform, and the null input view there removes a custom keyboard
  // left by an earlier load.
  if (!isPad() && (qmxKeyboardType_ & kQmxKeyboardIsSys) == 0 && stock) {
    TextField::setKeyboardType(platform::KeyboardType::ASCIICapable);
    if (auto keyboard = qmxKeyboardView::shareKeyboardView()) {
      setInputView(keyboard);
      keyboard->addCustomButton("More-Key", "123");
    }
    return;
  }
  TextField::setKeyboardType(type);
  setInputView(nullptr);
}

bool qmxUITextField::becomeFirstResponder() {
  // The action, notification and delegate calls below may release the field, so it holds itself
  // until they are done.
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  if (!qmxalignment_) setTextAlignment(platform::TextAlignment::Left);
  const bool ok = TextField::becomeFirstResponder();
  // A refused focus is announced to no one. On success the action comes first, so the shared
  // keyboard can be bound to this field before observers and the delegate hear of the focus.
  if (ok) {
    platform::Application::shared()->sendAction("qmxUITextFieldGainedFocus:", nullptr, keep);
    platform::NotificationCenter::defaultCenter().post(std::string(kQmxShowKeyBoardNotification), this);
    if (auto d = qmxdelegate()) d->qmxUIBaseView_beginEditText(*this, text());
  }
  return ok;
}

// The keyboard is one shared instance, so text view, type and decimal places must be handed over
// at each focus change, or it would go on with those of the previous field. A sender that is not
// such a field is replaced by this one.
void qmxUITextField::qmxUITextFieldGainedFocus(const std::shared_ptr<platform::Object>& sender) {
  if (isPad()) return;
  const std::shared_ptr<qmxKeyboardView> keyboard = qmxKeyboardView::shareKeyboardView();
  if (!keyboard) return;
  auto field = std::dynamic_pointer_cast<qmxUITextField>(sender);
  if (!field) field = sharedAs<qmxUITextField>();
  keyboard->setTextView(field);
  if ((field->qmxKeyboardType_ & kQmxKeyboardIsSys) == 0) keyboard->addCustomButton("More-Key", "123");
  keyboard->setKeyboardViewType(field->qmxKeyboardType_);
  keyboard->setQmxdotvalue(field->qmxdotvalue_);
}

bool qmxUITextField::resignFirstResponder() {
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  if (!isPad()) {
    // Only the field the keyboard is still bound to may release it; another field may have taken
    // it over already.
    if (auto keyboard = qmxKeyboardView::shareKeyboardView(); keyboard && keyboard->textView().get() == this) {
      keyboard->removeCustomButton();
      keyboard->setTextView(nullptr);
    }
  }
  // Has to be asked before the base call at the end gives up focus. The delegate thus hears only
  // of a real loss of focus, while the hide notification is posted in either case.
  if (isFirstResponder())
    if (auto d = qmxdelegate()) d->qmxUIBaseView_focuseChanged(*this, text());
  platform::NotificationCenter::defaultCenter().post(std::string(kQmxHideKeyBoardNotification), this);
  return TextField::resignFirstResponder();
}

// Order matters: decimal places are cut first, then the length is checked on the shortened text.
// Each path that handles the change ends in a textchange report, and the delegate is fetched anew
// for every call because the call before may have released it.
void qmxUITextField::textFieldDidChange(const platform::Notification& notification) {
  if (notification.sender != static_cast<const void*>(this)) return;
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  std::string t = text();
  if (t.empty()) {
    if (auto d = qmxdelegate()) d->qmxUIBaseView_textchange(*this, t);
    return;
  }
  if (!CheckValid(t)) {
    // Whatever typed it (the platform keyboard, a paste), the text keeps the allowed places.
    t = cutToPlaces(t);
    setText(t);
    // On a tablet surplus decimals end the editing and return here; on a phone the cut text goes
    // on to the length check.
    if (isPad()) {
      resignFirstResponder();
      if (auto d = qmxdelegate()) d->qmxUIBaseView_textchange(*this, text());
      if (qmxsendaction_)
        if (auto d = qmxdelegate()) d->qmxUIBaseView_textmaxlen(*this, text());
      return;
    }
  }
  // Reaching the limit is enough to end editing. With maxlen_ 6 the sixth character gives up
  // focus, and a pasted "12345678" is first cut to "123456". Length counts UTF-16 units, so many
  // emoji take two. A limit of 0 or less means none.
  if (maxlen_ > 0 && static_cast<int64_t>(platform::utf16Length(t)) >= maxlen_) {
    // Cut at a whole character, so what is kept is what shows.
    if (static_cast<int64_t>(platform::utf16Length(t)) > maxlen_) setText(platform::utf16Prefix(t, static_cast<size_t>(maxlen_)));
    resignFirstResponder();
    if (auto d = qmxdelegate()) d->qmxUIBaseView_textchange(*this, text());
    if (qmxsendaction_)
      if (auto d = qmxdelegate()) d->qmxUIBaseView_textmaxlen(*this, text());
    return;
  }
  if (auto d = qmxdelegate()) d->qmxUIBaseView_textchange(*this, text());
}

// With no side views, radius 1.2 and bounds 290 wide from x 0, the text starts at 4.2 and is 290 -
// 2.4 - 15 - 3 = 269.6 wide. A right view of 10 leaves 259.6.
platform::Rect qmxUITextField::textRectForBounds(const platform::Rect& bounds) const {
  const double left = leftView() ? leftView()->frame().width() : 0;
  const double right = rightView() ? rightView()->frame().width() : 0;
  const double radius = layer().cornerRadius();
  return platform::Rect(bounds.minX() + left + radius + 3, bounds.minY(),
                        bounds.width() - left - right - 2 * radius - 15 - 3, bounds.height());
}

// The same area as for display, so the text does not jump when editing begins.
platform::Rect qmxUITextField::editingRectForBounds(const platform::Rect& bounds) const {
  return textRectForBounds(bounds);
}

// The touch ends here: it is not passed on to the base class.
void qmxUITextField::touchesBegan(const platform::Touches& touches) { (void)touches; }

void qmxUITextField::drawPlaceholderInRect(platform::Context& context, const platform::Rect& rect) const {
  const auto measurer = platform::TextMeasurer::current();
  const double line = measurer->lineHeight(font());
  // Centres one line: in a rect 30 high a line of 18 starts at y 6.
  const platform::Rect lineRect(rect.minX(), (rect.height() - line) / 2, rect.width(), line);
  platform::TextStyle style;
  style.font = font();
  if (clPlaceHolder_) {
    style.color = *clPlaceHolder_;
    style.alignment = textAlignment();
    style.numberOfLines = 1;
    style.lineBreakMode = platform::LineBreakMode::TruncateTail;
    context.drawText(placeholder(), lineRect, style);
    return;
  }
  style.color = Color::gray();
  style.lineBreakMode = platform::LineBreakMode::CharWrap;
  // Here the alignment is worked out by hand, as the style carries none. A centred placeholder 80
  // wide in a line of 200 moves right by 60; one wrapped to 36 high on a line of 18 moves up by 9
  // and so stays centred.
  const platform::Size size =
      measurer->sizeWrapped(placeholder(), font(), lineRect.width(), platform::LineBreakMode::CharWrap);
  platform::Point at = lineRect.origin;
  if (textAlignment() == platform::TextAlignment::Center) {
    at.x += (lineRect.width() - size.width) / 2;
    at.y += (lineRect.height() - size.height) / 2;
  }
  context.drawText(placeholder(), platform::Rect(at.x, at.y, lineRect.width(), size.height), style);
}
