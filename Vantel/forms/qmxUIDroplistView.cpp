/*
 * Combines a text field or a button, an arrow and a table into one drop-down control. Two parallel
 * lists feed it: ayValue_ holds the texts shown, ayData_ the codes behind them, and a choice ends
 * up in text_ and nsData_. A tap toggles doShowList, which opens the table or turns to the
 * delegate; a row tap closes the table, stores the choice and reports it. The control grows while
 * its list is open, so nShowListRow_ and the height must change in the right order for
 * initsubframe to find the row height. The child controls have to exist before properties are
 * read.
 */
#include "Vantel/forms/qmxUIDroplistView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/qmxPropertyText.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/CGRectMakeqmxNSString.h"
#include "Vantel/forms/qmxKeyBoardNotifications.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Environment.h"

namespace {

using platform::Color;
using platform::ControlState;
using platform::Rect;

constexpr const char* kCellIdentifier = "idetify";
constexpr int64_t kCellLabelTag = 999;
constexpr const char* kDropImage = "QMXSelectBtnBack_dropDown.png";

constexpr auto nonEmpty = qmxPropertyNonEmpty;

// A size of zero or less selects the shared default size, so a "font" value that yields 0 is
// harmless to the layout.
platform::Font defaultFont(double size = 0) {
  return platform::Font::named(g_nsFontName.get(), size > 0 ? size : g_fDefaultFontSize.load());
}

}  // namespace

std::shared_ptr<qmxUIDroplistView> qmxUIDroplistView::initWithFrame(const Rect& frame) {
  return platform::View::create<qmxUIDroplistView>(frame);
}

// initdata comes first because setProperty uses the field, the button and the back view without
// testing them for null.
std::shared_ptr<qmxUIDroplistView> qmxUIDroplistView::initWithProperty(std::string_view property) {
  auto list = platform::View::create<qmxUIDroplistView>();
  list->initdata();
  list->setProperty(property);
  return list;
}

void qmxUIDroplistView::init(const Rect& frame) {
  View::init(frame);
  initdata();
  initsubframe();
}

qmxUIDroplistView::~qmxUIDroplistView() { qmxdelegate_.reset(); }

// Makes the child controls that are still missing, then puts the state back to its starting
// values. A repeated call therefore keeps the controls but drops the lists, the text and the
// delegate.
void qmxUIDroplistView::initdata() {
  if (!pBackView_) {
    pBackView_ = platform::View::create();
    pBackView_->layer().setBorderWidth(1);
    pBackView_->layer().setCornerRadius(2);
    addSubview(pBackView_);
  }
  if (!textfield_) {
    textfield_ = qmxUITextField::initWithProperty("");
    textfield_->setFont(defaultFont());
    textfield_->setTextColor(textColor_);
    // The control is the delegate of its own field: typing arrives in qmxUIBaseView_textchange,
    // where masking and the length limit are applied before the owner hears of it.
    textfield_->setQmxdelegate(std::static_pointer_cast<qmxUIBaseViewTextDelegate>(sharedAs<qmxUIDroplistView>()));
    textfield_->setBorderStyle(platform::TextBorderStyle::None);
    textfield_->layer().setBorderWidth(0.5);
    textfield_->layer().setCornerRadius(2);
    textfield_->layer().setBorderColor(Color::lightGray());
    textfield_->setBackgroundColor(Color::whiteColor());
    textfield_->setAdjustsFontSizeToFitWidth(true);
    textfield_->setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
    textfield_->setTextAlignment(platform::TextAlignment::Left);
    addSubview(textfield_);
  }
  auto self = sharedAs<qmxUIDroplistView>();
  const auto toggle = [](platform::Object& t, platform::Control&) { static_cast<qmxUIDroplistView&>(t).doShowList(); };
  if (!textbtn_) {
    textbtn_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
    textbtn_->setFont(defaultFont());
    textbtn_->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Left);
    textbtn_->setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
    textbtn_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    setQmxTitleColor(*textbtn_, textColor_);
    textbtn_->layer().setCornerRadius(2);
    textbtn_->setBackgroundColor(Color::whiteColor());
    textbtn_->addTarget(self, toggle, platform::ControlEvent::TouchUpInside);
    addSubview(textbtn_);
  }
  if (!dropbtn_) {
    dropbtn_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
    setQmxBackgroundImage(*dropbtn_, imageQmxNamed(kDropImage));
    dropbtn_->addTarget(self, toggle, platform::ControlEvent::TouchUpInside);
    dropbtn_->setBackgroundColor(Color::clear());
    addSubview(dropbtn_);
  }
  if (!listView_) {
    listView_ = platform::TableView::tableView(Rect(), platform::TableViewStyle::Plain);
    listView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    listView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    listView_->setBackgroundColor(colorWithQmxRGBStr("236,236,236"));
    listView_->layer().setCornerRadius(2);
    listView_->layer().setBorderWidth(0.5);
    // The table starts hidden, and doShowList reads this flag to decide whether a tap opens or
    // closes.
    listView_->setHidden(true);
    addSubview(listView_);
  }

  ayValue_.reset();
  ayData_.reset();
  title_.clear();
  placeholder_.clear();
  text_ = std::string();
  maskedShown_.reset();
  nsData_ = std::string();
  textColor_ = Color::black();
  qmxdelegate_.reset();
  tagcode_.reset();
  // -1 stands for no choice; an index outside the list becomes 0 when the list opens.
  selectindex_ = -1;
  listviewwidth_ = 0;
  dropbtnMode_ = true;
  droplistdel_ = false;
  qmxcheckdate_ = false;
  droplistViewType_ = kListEdit;
  enabled_ = true;
  nShowSuper_ = false;
  bTransfom_ = false;
  nTextMaxLen_ = 0;
  nShowListRow_ = 0;
  const auto image = imageQmxNamed(kDropImage);
  const platform::Size size = image ? image->size() : platform::Size{0, 0};
  // The arrow keeps at least 20 in each direction: a 16 by 30 image gives 20 by 30, and a missing
  // image gives 20 by 20.
  szDropImg_ = {size.width <= 20 ? 20 : size.width, size.height <= 20 ? 20 : size.height};
}

// Reads the keys over the current state. Type, text, text colour and the codes are worked out anew
// on each call, whereas title, tag, enabled flag and value list keep their former values when
// their keys are absent. Colours are set in stages, a general fill first and special cases after
// it, so later lines override earlier ones on purpose.
void qmxUIDroplistView::setProperty(std::string_view property) {
  platform::Dictionary dict;
  setqmxProperty(dict, property);
  Color fill = Color::whiteColor();
  std::string rect = ",,,";

  if (const std::string* v = nonEmpty(dict, "tag")) tagcode_ = *v;
  if (const std::string* v = nonEmpty(dict, "backgroundcolor")) {
    fill = colorWithQmxRGBStr(*v);
    View::setBackgroundColor(fill);
  }
  if (const std::string* v = nonEmpty(dict, "bordercolor")) layer().setBorderColor(colorWithQmxRGBStr(*v));
  if (const std::string* v = nonEmpty(dict, "rect")) rect = *v;
  droplistViewType_ = 0;
  if (const std::string* v = nonEmpty(dict, "type")) {
    // Words joined by "&" add up, in either letter case: "listedit&listsecure" sets both bits.
    // Unknown words set nothing.
    for (const std::string& word : platform::split(platform::toLowerAscii(*v), "&")) {
      if (word == "listdate") droplistViewType_ |= kListDate;
      else if (word == "listhour") droplistViewType_ |= kListHour;
      else if (word == "listsecure") droplistViewType_ |= kListSecure;
      else if (word == "listedit") {
        droplistViewType_ |= kListEdit;
        const std::string* len = nonEmpty(dict, "textlen");
        nTextMaxLen_ = len ? platform::intValue(*len) : 0;
        // A length that is absent or below 1 becomes 6. The limit counts UTF-16 units, see
        // qmxUIBaseView_textchange.
        if (nTextMaxLen_ < 1) nTextMaxLen_ = 6;
      }
    }
  }
  if (const std::string* v = nonEmpty(dict, "keyboardtype")) {
    if (*v == "number") textfield_->setKeyboardType(platform::KeyboardType::NumbersAndPunctuation);
    else if (*v == "chinese") textfield_->setKeyboardType(platform::KeyboardType::Default);
    else if (*v == "numberonly") textfield_->setKeyboardType(platform::KeyboardType::NumberPad);
  }
  textfield_->setBackgroundColor(fill);
  pBackView_->setBackgroundColor(fill);
  textbtn_->setBackgroundColor(fill);
  // Borders take the fill colour first, which makes them blend in; the block below then gives the
  // back view its visible border colour.
  pBackView_->layer().setBorderColor(fill);
  textfield_->layer().setBorderColor(fill);
  if (const std::string* v = nonEmpty(dict, "bordercolor")) {
    pBackView_->layer().setBorderColor(colorWithQmxRGBStr(*v));
  } else {
    layer().setBorderColor(qmxThemeBorderColorEditor());
    pBackView_->layer().setBorderColor(qmxThemeBorderColorEditor());
  }
  if (const std::string* v = nonEmpty(dict, "backgroundcolor")) {
    if (platform::hasSuffix(*v, ".png")) {
      auto image = imageQmxNamed(*v);
      View::setBackgroundColor(image ? std::optional<Color>(Color::pattern(image)) : std::nullopt);
    } else if (platform::toLowerAscii(*v) == "clearcolor") {
      // Clears the control and its four parts together, because the parts were given the fill
      // colour above and would otherwise cover the clear background.
      for (platform::View* view : {static_cast<platform::View*>(this), pBackView_.get(),
                                   static_cast<platform::View*>(textfield_.get()),
                                   static_cast<platform::View*>(textbtn_.get()),
                                   static_cast<platform::View*>(dropbtn_.get())})
        view->setBackgroundColor(Color::clear());
    } else {
      View::setBackgroundColor(colorWithQmxRGBStr(*v));
    }
  } else {
    // Without the key the control takes the theme's background, while field, button and back view
    // keep the white fill.
    View::setBackgroundColor(qmxThemeBackgroundColor());
  }
  if (const std::string* v = nonEmpty(dict, "borderwidth")) {
    pBackView_->layer().setBorderWidth(platform::doubleValue(*v));
    layer().setBorderWidth(platform::doubleValue(*v));
    // The field gives up its own border here, so the edit row is not framed twice; initsubframe
    // insets the field by the back view's border.
    textfield_->layer().setBorderWidth(0);
  } else {
    pBackView_->layer().setBorderWidth(0.5);
  }
  if (const std::string* v = nonEmpty(dict, "cornerradius")) {
    const double radius = platform::doubleValue(*v);
    layer().setCornerRadius(radius);
    pBackView_->layer().setCornerRadius(radius);
    textfield_->layer().setCornerRadius(radius);
    textfield_->layer().setBorderColor(fill);
  }
  if (const std::string* v = nonEmpty(dict, "placechange"); v && platform::intValue(*v) != 0)
    textfield_->setQmxBPlaceChange(true);
  // The secure bit may still come from "password" below; the field follows it at the end.
  if (const std::string* v = nonEmpty(dict, "placeholder")) setPlaceholder(*v);
  if (const std::string* v = nonEmpty(dict, "text")) setText(*v);
  else setText(std::nullopt);
  // Until a row is chosen the text stands in for the code. With no text both are without a value.
  nsData_ = text_;
  if (const std::string* v = nonEmpty(dict, "textcolor")) textColor_ = colorWithQmxRGBStr(*v);
  else textColor_ = qmxThemeTextColorEditor();
  textfield_->setTextColor(textColor_);
  if (const std::string* v = nonEmpty(dict, "textalignment")) {
    textfield_->setQmxalignment(true);
    const bool right = *v == "right";
    const bool center = *v == "center";
    textfield_->setTextAlignment(right    ? platform::TextAlignment::Right
                                 : center ? platform::TextAlignment::Center
                                          : platform::TextAlignment::Left);
    textbtn_->setContentHorizontalAlignment(right    ? platform::ContentHorizontalAlignment::Right
                                            : center ? platform::ContentHorizontalAlignment::Center
                                                     : platform::ContentHorizontalAlignment::Left);
  }
  if (const std::string* v = nonEmpty(dict, "font")) {
    const platform::Font font = defaultFont(platform::doubleValue(*v));
    textfield_->setFont(font);
    textbtn_->setFont(font);
  }
  if (const std::string* v = nonEmpty(dict, "enabled")) enabled_ = platform::intValue(*v) != 0;
  if (const std::string* v = nonEmpty(dict, "title")) title_ = *v;
  if (const std::string* v = nonEmpty(dict, "checkdata")) qmxcheckdate_ = platform::intValue(*v) != 0;
  // The presence of a non-empty value is what counts here; its content is not read.
  if (nonEmpty(dict, "password")) droplistViewType_ |= kListSecure;
  if (const std::string* v = nonEmpty(dict, "dropbtn")) dropbtnMode_ = platform::intValue(*v) != 0;
  if (const std::string* v = nonEmpty(dict, "dropimage")) {
    if (auto image = imageQmxNamed(*v); image && image->size().width > 0 && image->size().height > 0) {
      setQmxBackgroundImage(*dropbtn_, nullptr);
      setQmxBackgroundImage(*dropbtn_, image);
      // Layout uses the new image's own size, without the minimum of 20 that initdata applies. An
      // image without width or height is ignored, and the former arrow stays.
      szDropImg_ = image->size();
    }
  }
  if (const std::string* v = nonEmpty(dict, "dropdelete")) droplistdel_ = platform::intValue(*v) != 0;
  if (const std::string* v = nonEmpty(dict, "listvalue")) ayValue_ = std::make_shared<Values>(platform::split(*v, ","));
  if (const std::string* v = nonEmpty(dict, "listdata")) ayData_ = std::make_shared<Values>(platform::split(*v, ","));
  else ayData_ = ayValue_;
  if (const std::string* v = nonEmpty(dict, "transform")) bTransfom_ = platform::intValue(*v) > 0;

  // Must come before the text is set again: for a masked value setText switches secure entry off
  // so that the mask can be read.
  textfield_->setSecureTextEntry(editMode() && secureMode());
  // The first setText ran before the text colour and the "password" key were read. This second
  // call shows the value with the final colour and mask.
  if (!text_.value_or("").empty()) setText(text_);

  setEnabled(enabled_);
  const bool pad = platform::Environment::current().isPad();
  const double width = platform::Environment::current().screenBounds().width() - 30;
  // Comes last, as the layout depends on the type, border width, alignment and arrow size read
  // above.
  setFrame(CGRectMakeqmxNSString(rect, 10, pad ? 2 : 7, width, 30, width, pad ? 35 : 44));
}

void qmxUIDroplistView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  initsubframe();
}

// With relayout the change runs through initsubframe, which derives the row height anew and moves
// the parts. Without it the frame alone changes, and the parts and fCellHeight_ stay as they are.
void qmxUIDroplistView::setHeight(double height, bool relayout) {
  const Rect f = frame();
  const Rect to(f.minX(), f.minY(), f.width(), height);
  if (relayout) setFrame(to);
  else View::setFrame(to);
}

// Derives the row height from the control's height and places the parts in the first row. A closed
// control 30 high has n 0 and a row of 30; opened with 4 rows it is 150 high, and 150 / 5 is 30
// again. With nShowSuper_ set the control does not grow for its list, so its whole height is one
// row.
void qmxUIDroplistView::initsubframe() {
  const double W = bounds().width();
  const double H = bounds().height();
  // An empty frame keeps the previous row height, and setFrame may arrive before the controls are
  // made.
  if (!(W > 0) || !(H > 0) || !pBackView_) return;
  // The row reaches a little under the arrow. For width 200 and an arrow 20 wide, dropW is 13 and
  // the row ends at 187, while the arrow starts at 179. Without the arrow the row has the full
  // width.
  const double dropW = dropbtnMode_ ? szDropImg_.width - 7 : 0;
  const int64_t n = nShowSuper_ ? 0 : nShowListRow_;
  fCellHeight_ = H / static_cast<double>(n + 1);
  const Rect row(0, 0, W - dropW, fCellHeight_);

  pBackView_->setHidden(false);
  pBackView_->setFrame(Rect(0, 0, W, fCellHeight_));
  pBackView_->setBackgroundColor(textfield_->backgroundColor());

  // The field lies inside the back view's border, which then frames the edit row as it
  // frames a list row, and the arrow takes the list row's place and size: an editable
  // drop list lines up with the others of its form.
  const double border = std::max(0.0, pBackView_->layer().borderWidth());
  const Rect field(border, border, std::max(0.0, row.width() - border), std::max(0.0, row.height() - 2 * border));
  textfield_->setHidden(!editMode());
  textfield_->setFrame(field);
  textfield_->setQmxtagcode(tagcode_);
  // Centred text gets the same margin on both sides, so its middle is the control's middle: from
  // 13 to 187 in the example above.
  if (textfield_->textAlignment() == platform::TextAlignment::Center)
    textfield_->setFrame(Rect(dropW, field.minY(), W - 2 * dropW, field.height()));

  textbtn_->setHidden(editMode());
  Rect button(row.minX() + 5, row.minY() + 2, row.width() - 10, row.height() - 4);
  if (textbtn_->contentHorizontalAlignment() == platform::ContentHorizontalAlignment::Center)
    button = Rect(dropW, button.minY(), button.width() - dropW, button.height());
  textbtn_->setFrame(button);

  dropbtn_->setHidden(!dropbtnMode_);
  const double x = W - szDropImg_.width - 1;
  dropbtn_->setFrame(Rect(x, button.minY(), szDropImg_.width, button.height()));

  // The list lies directly under the row unless the delegate answers with another point.
  platform::Point origin{0, fCellHeight_};
  if (auto d = qmxdelegate()) origin = d->qmxDroplistView_point(*this, origin);
  const Rect list = listView_->frame();
  // The list is at least as wide as the control and may be wider through listviewwidth_. Its
  // height is kept, because opening and closing set it.
  listView_->setFrame(Rect(origin.x, origin.y, std::max(W, listviewwidth_), list.height()));
}

// Stores the value and shows it in the field or on the button, masked in secure mode. An empty or
// absent value brings the placeholder back instead. The code in nsData_ and the chosen index are
// not changed here; callers that know them set them alongside.
void qmxUIDroplistView::setText(const std::optional<std::string>& text) {
  text_ = text;
  const std::string value = text.value_or("");
  if (value.empty()) {
    onSetPlaceholder();
    if (editMode()) clearField();
    setNeedsDisplay();
    return;
  }
  if (editMode() && secureMode()) {
    // The masked value shows as the list shows it; what the user then types replaces it
    // (qmxUIBaseView_textchange), so the mask is never taken for the value.
    maskedShown_ = securetext(value);
    textfield_->setSecureTextEntry(false);
    textfield_->setText(*maskedShown_);
  } else if (editMode()) {
    textfield_->setText(value);
  } else {
    setQmxTitle(*textbtn_, secureMode() ? securetext(value) : value);
    // The colour has to be set again, since a placeholder shown earlier left the title light gray.
    setQmxTitleColor(*textbtn_, textColor_);
  }
  setNeedsDisplay();
}

void qmxUIDroplistView::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  onSetPlaceholder();
  setNeedsDisplay();
}

// The field has a placeholder of its own, which may be set at any time. The button has none, so
// the text is drawn as a gray title, and this must not happen while a value is shown.
void qmxUIDroplistView::onSetPlaceholder() {
  if (editMode()) {
    textfield_->setPlaceholder(placeholder_);
    return;
  }
  if (!text_ || text_->empty()) {
    setQmxTitle(*textbtn_, placeholder_);
    setQmxTitleColor(*textbtn_, Color::lightGray());
  }
}

// Chooses a row from code: text and code follow, but qmxDroplistView_didSelectIndex is not called.
// An index outside the list is stored and leaves the text unchanged.
void qmxUIDroplistView::setSelectindex(int64_t index) {
  selectindex_ = index;
  if (!ayValue_ || index < 0 || index >= static_cast<int64_t>(ayValue_->size())) return;
  setText((*ayValue_)[static_cast<size_t>(index)]);
  if (ayData_ && index < static_cast<int64_t>(ayData_->size())) nsData_ = (*ayData_)[static_cast<size_t>(index)];
}

void qmxUIDroplistView::setEnabled(bool enabled) {
  enabled_ = enabled;
  textbtn_->setEnabled(enabled);
  textfield_->setEnabled(enabled);
  // The arrow merely stops taking touches and is not set to disabled. Rows of a list that is
  // already open are covered by the enabled_ test in the row selection.
  dropbtn_->setUserInteractionEnabled(enabled);
}

bool qmxUIDroplistView::onCheckdata() const { return !qmxcheckdate_ || isHidden() || !text_.value_or("").empty(); }

// Masks the middle of a value, counted in UTF-16 units; fewer than 5 units come back unchanged.
// With N 4, "ABCDEFGHIJK" has 11 units, h is 7 / 2 = 3, and the result is "ABC****IJK", one
// shorter because the odd unit is dropped. If the value is not longer than N + 1, or N is not
// positive, the last form applies: "12345" becomes "12**5".
std::string qmxUIDroplistView::securetext(const std::optional<std::string>& value) const {
  if (!value) return std::string();
  const std::string& s = *value;
  const int64_t L = static_cast<int64_t>(platform::utf16Length(s));
  if (L < 5) return s;
  const int64_t N = QMXCSystermConfig::valueOf(&QMXCSystermConfig::nSecLength);
  if (L > N + 1 && N > 0) {
    const size_t h = static_cast<size_t>((L - N) / 2);
    return platform::utf16Substring(s, 0, h) + std::string(static_cast<size_t>(N), '*') +
           platform::utf16Substring(s, static_cast<size_t>(L) - h, h);
  }
  return platform::utf16Substring(s, 0, static_cast<size_t>(L - 3)) + "**" +
         platform::utf16Substring(s, static_cast<size_t>(L - 1), 1);
}

// Empties what the field shows; text_ is not changed here.
void qmxUIDroplistView::setTextFieldText() {
  if (editMode()) clearField();
}

// Showing a mask switched secure entry off, so dropping the mask must restore it before new text
// is typed.
void qmxUIDroplistView::clearField() {
  if (maskedShown_) {
    maskedShown_.reset();
    textfield_->setSecureTextEntry(secureMode());
  }
  textfield_->setText("");
}

// Separates what the user typed from the mask that was in the field. With the mask "12**5", both
// "12**57" and "712**5" give "7"; a deletion or a change inside the mask gives an empty text. The
// caller must have checked that maskedShown_ has a value.
std::string qmxUIDroplistView::typedOverMask(const std::string& text) {
  const std::string masked = *maskedShown_;
  // Dropped before the field is written, so the text set below is not compared with the old mask
  // again.
  maskedShown_.reset();
  textfield_->setSecureTextEntry(secureMode());
  std::string typed;
  if (text.size() > masked.size() && text.starts_with(masked)) typed = text.substr(masked.size());
  else if (text.size() > masked.size() && text.ends_with(masked)) typed = text.substr(0, text.size() - masked.size());
  textfield_->setText(typed);
  return typed;
}

// The toggle behind the button and the arrow. The delegate is told before the list is looked at,
// so it can still supply or change the data.
void qmxUIDroplistView::doShowList() {
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  if (auto d = qmxdelegate()) d->qmxDroplistViewBeginShowData(*this);
  if (listView_->isHidden()) doShowList(1);
  else doHideList();
  // Taken from the table itself, because the call above may end without opening it, for date types
  // or an empty list.
  bShowList_ = !listView_->isHidden();
}

// Closes the list for 0 and opens it for other numbers. Opening has three outcomes: date and hour
// types ask the delegate for its own view, an empty list asks it for data, and otherwise the table
// unfolds.
void qmxUIDroplistView::doShowList(int n) {
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  textfield_->resignFirstResponder();
  if (n == 0) {
    doHideList();
    return;
  }
  // Starts from the closed state, with the control one row high. The delegate therefore gets a
  // hide call before an opening as well.
  doHideList();
  if (droplistViewType_ & (kListDate | kListHour)) {
    if (auto d = qmxdelegate()) d->qmxDroplistViewWithDataview(*this);
    return;
  }
  // The request ends this call; the table is not opened here once data arrives.
  if (!ayValue_ || ayValue_->empty()) {
    if (auto d = qmxdelegate()) d->qmxDroplistViewGetData(*this);
    return;
  }
  listView_->setHidden(false);
  // An index outside the list becomes the first row, but the text stays. The tick in the table
  // goes by text and code, not by this index.
  if (selectindex_ < 0 || selectindex_ >= static_cast<int64_t>(ayValue_->size())) selectindex_ = 0;
  // Has to be 0 before the height is set, since initsubframe divides by the count plus one. With 5
  // rows still counted, a height of 30 would shrink the row to 30 / 6 = 5.
  nShowListRow_ = 0;
  nShowSuper_ = false;
  setHeight(fCellHeight_, true);
  Rect list = listView_->frame();
  // Height 0 is the start of the animation, which unfolds the table to its full size.
  listView_->setFrame(Rect(list.minX(), list.minY(), list.width(), 0));
  // Limits the visible height; the table still reports the full number of values as its rows.
  nShowListRow_ = std::min<int64_t>(kMaxShownRows, static_cast<int64_t>(ayValue_->size()));
  platform::Animation::animate(0.2, 0, platform::AnimationCurve::EaseIn, [&] {
    const Rect l = listView_->frame();
    listView_->setFrame(Rect(l.minX(), l.minY(), l.width(), fCellHeight_ * static_cast<double>(nShowListRow_)));
    if (bTransfom_) dropbtn_->setTransform(platform::AffineTransform::rotation(std::numbers::pi));
  });
  if (auto d = qmxdelegate()) d->qmxDroplistView_showlistview(*this, listView_);
  // The flag was cleared above and is tested after the delegate call, so a change made during that
  // call counts. Otherwise the control grows to hold the list: 4 rows of 30 make 150. There is no
  // new layout, which leaves the table where the delegate may have put it.
  if (!nShowSuper_) setHeight(fCellHeight_ * static_cast<double>(nShowListRow_ + 1), false);
  listView_->reloadData();
}

void qmxUIDroplistView::doHideList() { hideList(true); }

// The quiet form: the list folds up without the keyboard notification and without the hide call to
// the delegate.
void qmxUIDroplistView::doHideListEx() { hideList(false); }

// Brings the control back to one row; calling it on a closed list is possible and still reports
// when tell is set. The row count goes to 0 before the height changes, for the same reason as in
// opening.
void qmxUIDroplistView::hideList(bool tell) {
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  if (tell) platform::NotificationCenter::defaultCenter().post(std::string(kQmxHideKeyBoardNotification), this);
  nShowListRow_ = 0;
  const Rect list = listView_->frame();
  listView_->setFrame(Rect(list.minX(), list.minY(), list.width(), 0));
  setHeight(fCellHeight_, true);
  platform::Animation::animate(0.2, 0, platform::AnimationCurve::EaseIn, [&] {
    listView_->setHidden(true);
    if (bTransfom_) dropbtn_->setTransform(platform::AffineTransform::identity());
  });
  if (tell)
    if (auto d = qmxdelegate()) d->qmxDroplistViewWithDataviewHide(*this);
}

// Asks before a row is deleted. The button's tag is its row, brought into the current range
// because the list may have become shorter since the cell was made: tag 7 with 5 values gives 4.
// The index waits in deleteindex_ until the message box answers.
void qmxUIDroplistView::doDeleteData(platform::Control& sender) {
  if (!ayValue_ || ayValue_->empty()) return;
  deleteindex_ = std::min<int64_t>(sender.tag(), static_cast<int64_t>(ayValue_->size()) - 1);
  if (deleteindex_ < 0) deleteindex_ = 0;
  const std::string& value = (*ayValue_)[static_cast<size_t>(deleteindex_)];
  // The confirmation shows the value as the list shows it: masked in secure mode.
  const std::string shown = secureMode() ? securetext(value) : value;
  auto self = sharedAs<qmxUIDroplistView>();
  auto box = QMXUIMessageBox::initWithFrame(platform::Environment::current().screenBounds(), 3,
                                            std::static_pointer_cast<QMXUIMessageBoxDelegate>(self));
  box->setM_nsContent(platform::format("确定要删除 %s: %s的信息记录么？", title_.c_str(), shown.c_str()));
  box->setM_nsTitle(platform::format("删除%s", title_.c_str()));
  box->showForView(self, true);
}

// Button 0 is the confirmation; other buttons leave the list open. The values are not changed
// here: removing the entry is left to the delegate, which gets the stored index.
void qmxUIDroplistView::QMXUIMessageBox_clickedButtonAtIndex(QMXUIMessageBox& messageBox, int64_t buttonIndex) {
  (void)messageBox;
  if (buttonIndex != 0) return;
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  doHideList();
  if (auto d = qmxdelegate()) d->qmxDroplistView_didDeleteIndex(*this, deleteindex_);
}

// The same answer for a platform alert, with the same meaning of button 0.
void qmxUIDroplistView::alertViewClickedButtonAtIndex(platform::AlertView& alertView, int64_t buttonIndex) {
  (void)alertView;
  if (buttonIndex != 0) return;
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  doHideList();
  if (auto d = qmxdelegate()) d->qmxDroplistView_didDeleteIndex(*this, deleteindex_);
}

bool qmxUIDroplistView::becomeFirstResponder() {
  if (editMode()) {
    textfield_->becomeFirstResponder();
    // Posted for the edit form alone, as the button form brings up no keyboard.
    platform::NotificationCenter::defaultCenter().post(std::string(kQmxShowKeyBoardNotification), this);
  } else {
    textbtn_->becomeFirstResponder();
  }
  return true;
}

bool qmxUIDroplistView::resignFirstResponder() {
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  // Losing the focus also folds up the list, so the delegate gets the hide call from here too.
  doHideList();
  textbtn_->resignFirstResponder();
  textfield_->resignFirstResponder();
  return View::resignFirstResponder();
}

// The text operations belong to a separate interface. A delegate that does not implement it gives
// null here, and the text reports are skipped.
std::shared_ptr<qmxUIBaseViewTextDelegate> qmxUIDroplistView::textDelegate() const {
  return std::dynamic_pointer_cast<qmxUIBaseViewTextDelegate>(qmxdelegate());
}

void qmxUIDroplistView::qmxUIBaseView_beginEditText(platform::View& control, const std::string& text) {
  (void)control;
  (void)text;
  // Passes on text_ instead of the text received, because the field may be showing the mask while
  // the delegate needs the value.
  if (auto d = textDelegate()) d->qmxUIBaseView_beginEditText(*textfield_, text_.value_or(""));
}

void qmxUIDroplistView::qmxUIBaseView_focuseChanged(platform::View& control, const std::string& text) {
  (void)control;
  (void)text;
  if (auto d = textDelegate()) d->qmxUIBaseView_focuseChanged(*textfield_, text_.value_or(""));
}

// Takes typing from the field, stores it and passes it on. With a limit of 6, "12345" is simply
// reported; "123456" also ends the editing; "1234567" is cut to "123456", and this call returns
// without a report.
void qmxUIDroplistView::qmxUIBaseView_textchange(platform::View& control, const std::string& typedText) {
  (void)control;
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  const std::string text = maskedShown_ ? typedOverMask(typedText) : typedText;
  text_ = text;
  if (text.empty()) {
    if (auto d = textDelegate()) d->qmxUIBaseView_textchange(*textfield_, text);
    onSetPlaceholder();
    return;
  }
  const int64_t length = static_cast<int64_t>(platform::utf16Length(text));
  if (nTextMaxLen_ > 0 && length >= nTextMaxLen_) {
    if (length > nTextMaxLen_) {
      // Cut at a whole character and kept as cut: the form reads what shows.
      const std::string cut = platform::utf16Prefix(text, static_cast<size_t>(nTextMaxLen_));
      textfield_->setText(cut);
      text_ = cut;
      return;
    }
    // A full field gives up the focus and folds up the list before the delegate hears of the text.
    // The value is read from text_ again afterwards, in case those calls changed it.
    resignFirstResponder();
  }
  if (auto d = textDelegate()) d->qmxUIBaseView_textchange(*textfield_, text_.value_or(""));
}

int64_t qmxUIDroplistView::tableView_numberOfRowsInSection(platform::TableView& tableView, int64_t section) {
  (void)tableView;
  (void)section;
  return ayValue_ ? static_cast<int64_t>(ayValue_->size()) : 0;
}

std::optional<double> qmxUIDroplistView::tableView_heightForRowAtIndexPath(platform::TableView& tableView,
                                                                           const platform::IndexPath& indexPath) {
  (void)tableView;
  (void)indexPath;
  // Rows are as high as the closed control, which is what the table's height in doShowList is
  // calculated with.
  return fCellHeight_;
}

// Reuses cells: the label is made once per cell, while text, tick and delete button are set on
// each pass. At a width of 200 the label runs from 45 to 195, or to 165 with a delete button,
// which starts at 168.
std::shared_ptr<platform::TableViewCell> qmxUIDroplistView::tableView_cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  const double W = frame().width();
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = platform::TableViewCell::cell(platform::TableViewCellStyle::Default, kCellIdentifier);
    cell->setBackgroundColor(Color::clear());
    auto label = platform::View::create<platform::Label>(
        Rect(45, 0, droplistdel_ ? W - 80 : W - 50, fCellHeight_));
    label->setBackgroundColor(Color::clear());
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTag(kCellLabelTag);
    label->setTextColor(Color::black());
    cell->contentView()->addSubview(label);
  }
  // A reused cell may still carry the delete button of another row, with that row's tag.
  cell->setAccessoryView(nullptr);
  const int64_t i = indexPath.row;
  if (!ayValue_ || i < 0 || i >= static_cast<int64_t>(ayValue_->size())) return cell;
  const std::string& value = (*ayValue_)[static_cast<size_t>(i)];
  if (auto label = std::dynamic_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(kCellLabelTag))) {
    label->setFont(defaultFont());
    label->setText(secureMode() ? securetext(value) : value);
    label->setTextAlignment(platform::TextAlignment::Left);
  }
  const std::string code =
      ayData_ && i < static_cast<int64_t>(ayData_->size()) ? (*ayData_)[static_cast<size_t>(i)] : std::string();
  // The code must match as well as the text, so equal texts can be told apart: for values "A,A"
  // with codes "1,2" and nsData_ "2", the second row alone is ticked. Without a stored code the
  // text decides.
  const bool chosen = text_ && value == *text_ && (!nsData_ || *nsData_ == code);
  cell->imageView()->setImage(chosen ? imageQmxNamed("QMXChoosed.png") : nullptr);
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Blue);
  if (droplistdel_) {
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setImage(imageQmxNamed("QMXBaseTextFieldClear.png"), ControlState::Normal);
    button->setImage(imageQmxNamed("QMXBaseTextFieldClearBG.png"), ControlState::Highlighted);
    button->setFrame(Rect(W - 32, 2, 32, 32));
    // doDeleteData reads the row from this tag.
    button->setTag(i);
    button->addTarget(sharedAs<qmxUIDroplistView>(),
                      [](platform::Object& t, platform::Control& s) { static_cast<qmxUIDroplistView&>(t).doDeleteData(s); },
                      platform::ControlEvent::TouchUpInside);
    cell->setAccessoryView(button);
  }
  return cell;
}

void qmxUIDroplistView::tableView_willDisplayCell_forRowAtIndexPath(platform::TableView& tableView,
                                                                    platform::TableViewCell& cell,
                                                                    const platform::IndexPath& indexPath) {
  (void)tableView;
  (void)indexPath;
  cell.textLabel()->setBackgroundColor(Color::clear());
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::Blue);
}

void qmxUIDroplistView::tableView_didSelectRowAtIndexPath(platform::TableView& tableView,
                                                          const platform::IndexPath& indexPath) {
  (void)tableView;
  if (!enabled_) return;
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  // Folded up first, so the control has its normal height again when the text is set and the
  // delegate is called.
  doShowList(0);
  const int64_t row = indexPath.row;
  selectindex_ = row;
  // Tested after closing, because the delegate is called in there and may have exchanged the
  // lists.
  if (!ayValue_ || row < 0 || row >= static_cast<int64_t>(ayValue_->size())) return;
  setText((*ayValue_)[static_cast<size_t>(row)]);
  // A row beyond the end of the codes has none; nsData_ is then left without a value, so the code
  // of an earlier choice does not remain. The delegate is called last and finds text, code and
  // index already updated.
  if (ayData_ && row < static_cast<int64_t>(ayData_->size())) nsData_ = (*ayData_)[static_cast<size_t>(row)];
  else nsData_.reset();
  if (auto d = qmxdelegate()) d->qmxDroplistView_didSelectIndex(*this, row);
}
