/*
 * Builds a scrolling container of forms from a property list, gives access to their controls by
 * number, relays their events, and moves itself clear of the keyboard and of long drop lists.
 * setTableConfig names the list, onCreatetablelist makes and lays out a form for each non-empty
 * table, and the setters and getters then find controls by tag. The forms have this container as
 * their delegate, and it passes events on to its own. keyboardHeight_ sums up how far the
 * container has been lifted, for the keyboard or for a list, and keyboardWasHidden gives that
 * back.
 */
#include "Vantel/forms/qmxUIVCBaseView.h"

#include <cmath>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "Kestrum/base/qmxViewPrivate.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/CGRectMakeqmxNSString.h"
#include "Vantel/forms/qmxKeyBoardNotifications.h"
#include "Vantel/forms/qmxPropertyText.h"
#include "Vantel/forms/qmxUIBaseControlsCell.h"
#include "Vantel/forms/qmxUIBaseControlsView.h"
#include "Vantel/forms/qmxUIButton.h"
#include "Vantel/forms/qmxUICheckButton.h"
#include "Vantel/forms/qmxUILabel.h"
#include "Vantel/forms/qmxUITextField.h"
#include "Vantel/forms/qmxUITextView.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

using platform::Color;
using platform::Dictionary;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;
using platform::View;

namespace {

constexpr int kLogDebug = 8;

void logShift(const std::string& text) {
  if (g_qmxLogLevel.load() & kLogDebug) qmxConsoleLog(text);
}

double screenHeight() { return platform::Environment::current().screenBounds().height(); }
double screenWidth() { return platform::Environment::current().screenBounds().width(); }

// The background of a table: an image pattern, the clear colour, an RGB string with an
// alpha of its own, or an RGB string.
std::optional<Color> tableBackground(const std::string& value, const std::string* alpha) {
  if (value.ends_with(".png")) {
    if (auto image = imageQmxNamed(value)) return Color::pattern(image);
    // An image that cannot be found gives no colour, and the form then keeps the background it
    // has.
    return std::nullopt;
  }
  if (platform::toLowerAscii(value) == "clearcolor") return Color::clear();
  // The alpha counts for RGB strings alone, as the cases above return first. "255,128" with alpha
  // "0.5" gives 1, 0.502, 0 and 0.5: a missing part counts as 0.
  if (alpha) {
    const std::vector<std::string> parts = platform::split(value, ",");
    auto part = [&](size_t i) { return i < parts.size() ? Value(parts[i]).doubleValue() / 255.0 : 0.0; };
    return Color(part(0), part(1), part(2), Value(*alpha).doubleValue());
  }
  return colorWithQmxRGBStr(value);
}

bool pointsAt(const View& view, const void* sender) {
  // An object with several base classes can have more than one address. The sender may have been
  // posted as the whole object or as its View part, so both are compared.
  return static_cast<const void*>(&view) == sender || dynamic_cast<const void*>(&view) == sender;
}

// Searches depth first below the root, which is not tested itself. The sender is compared as an
// address and not read, so a pointer from another screen simply finds nothing.
std::shared_ptr<View> findSender(const std::shared_ptr<View>& root, const void* sender) {
  for (const auto& sub : root->subviews()) {
    if (pointsAt(*sub, sender)) return sub;
    if (auto found = findSender(sub, sender)) return found;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<qmxUIVCBaseView> qmxUIVCBaseView::initWithFrame(const Rect& frame) {
  return View::create<qmxUIVCBaseView>(frame);
}

qmxUIVCBaseView::~qmxUIVCBaseView() {
  platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void qmxUIVCBaseView::init(const Rect& frame) {
  ScrollView::init(frame);
  initdata();
}

void qmxUIVCBaseView::initdata() {
  // Keeps a repeated call from registering twice, which would run the keyboard handlers twice per
  // notification and double the lift. The margins below are set again on every call.
  if (!observing_) {
    observing_ = true;
    auto self = sharedAs<qmxUIVCBaseView>();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver<qmxUIVCBaseView>(self, std::string(kQmxShowKeyBoardNotification), nullptr,
                                        [](qmxUIVCBaseView& me, const platform::Notification& n) {
                                          me.keyboardWasShown(n);
                                        });
    center.addObserver<qmxUIVCBaseView>(self, std::string(kQmxHideKeyBoardNotification), nullptr,
                                        [](qmxUIVCBaseView& me, const platform::Notification& n) {
                                          me.keyboardWasHidden(n);
                                        });
  }
  nXMargin_ = 5;
  nYMargin_ = 5;
}

// The lifting code below moves the container through this method, so initsubframe runs on those
// moves too.
void qmxUIVCBaseView::setFrame(const Rect& frame) {
  ScrollView::setFrame(frame);
  initsubframe();
}

// An empty name is ignored. The same name again keeps the forms and runs the layout pass; another
// name removes the old forms first, since onCreatetablelist looks forms up by a tag made from
// their position and would take an old form for a new one.
void qmxUIVCBaseView::setTableConfig(const std::optional<std::string>& name) {
  if (!name || name->empty()) return;
  if (tableConfig_ && *tableConfig_ != *name) {
    tableConfig_.reset();
    freetablelist();
  }
  tableConfig_ = name;
  onCreatetablelist();
}

void qmxUIVCBaseView::freetablelist() {
  // viewWithTag searches the view tree, so the forms must leave the tree as well as the list.
  for (const auto& form : tablelist_) form->removeFromSuperview();
  tablelist_.clear();
}

void qmxUIVCBaseView::onCreatetablelist() {
  const Rect b = bounds();
  // Without a real size nothing can be laid out; the forms and sizes stay as they are and a later
  // call has to do the work.
  if (b.isNull() || b.isEmpty()) return;
  tableShowSize_ = Size{0, 0};
  if (!tableConfig_ || tableConfig_->empty()) return;
  const std::optional<std::string> path = GetQmxBundlePlistPath(*tableConfig_);
  if (!path) return;
  const std::optional<platform::Array> tables = platform::PropertyList::arrayFromFile(*path);
  if (!tables || tables->empty()) return;
  const std::shared_ptr<platform::Object> keep = shared_from_this();

  const bool pad = platform::Environment::current().isPad();
  const double mx = static_cast<double>(nXMargin_) * (pad ? 2 : 1);
  const double my = static_cast<double>(nYMargin_) * (pad ? 2 : 1);
  const double BW = b.width();
  const double BH = b.height();
  const double fullW = BW - 2 * mx;
  // The running origin and the room left for the next form. On a phone a container of 320 by 480
  // with margins of 5 starts at x 5, y 5 with 310 by 470 to fill; a tablet doubles the margins.
  double x0 = mx;
  double y0 = my;
  double w = fullW;
  double h = BH - 2 * my;
  double bottom = 0;
  int64_t row = 0;
  int64_t layout = 0;

  for (size_t i = 0; i < tables->size(); ++i) {
    const Dictionary* table = (*tables)[i].asDictionary();
    if (!table || table->empty()) continue;
    // Tags follow the position in the list, skipped tables included, so a table gets the same tag
    // on each pass: 10000, 20000 and so on.
    const int64_t tag = static_cast<int64_t>(i + 1) * 10000;
    auto form = std::dynamic_pointer_cast<qmxUIBaseControlsView>(viewWithTag(tag));
    // A form found by its tag is neither configured nor placed again; its present frame just feeds
    // the layout below.
    if (!form) {
      form = View::create<qmxUIBaseControlsView>();
      form->setTag(tag);
      tablelist_.push_back(form);
      tableControls_.insert(*tableConfig_);
      form->setQmxdelegate(sharedAs<qmxUIVCBaseView>());
      addSubview(form);

      Dictionary props;
      if (const std::string* p = qmxPropertyText(*table, "tableproperty")) setqmxProperty(props, *p);
      auto key = [&](std::string_view k) { return qmxPropertyNonEmpty(props, k); };
      auto number = [](const std::string* s) { return Value(*s); };
      const std::string rect = key("rect") ? *key("rect") : std::string(",,,");
      const std::string* cellheight = key("cellheight");
      if (auto v = key("radius")) form->setNRadius(number(v).intValue());
      if (auto v = key("layout")) layout = number(v).intValue();
      if (auto v = key("autocalcul")) form->setBAutoCalcul(number(v).intValue() != 0);
      if (auto v = key("gridcolor")) form->setNsgridcolor(*v);
      if (auto v = key("gridline")) form->setBGridLine(number(v).intValue() != 0);
      if (auto v = key("bordercolor")) form->layer().setBorderColor(colorWithQmxRGBStr(*v));
      if (auto v = key("borderwidth")) form->layer().setBorderWidth(number(v).doubleValue());
      if (auto v = key("backgroundcolor"))
        if (auto color = tableBackground(*v, key("coloralpha"))) form->setClBackground(*color);
      // A new row number starts below the form placed before it, at the left edge and over the
      // whole width, without the margins. Counting starts at 0, so "row" 0 on the first table
      // changes nothing.
      if (auto v = key("row"); v && number(v).intValue() != row) {
        row = number(v).intValue();
        x0 = 0;
        y0 = bottom;
        w = BW;
      }

      // The rect string is relative to the running origin, and parts left out take the room that
      // remains. With layout 1 the default y is the lower edge of the form before: if a first form
      // 100 high covers y 5 to 105, the next starts at 105 + 5 = 110. The layout value carries
      // over to later tables until one sets it again.
      Rect frame = CGRectMakeqmxNSString(rect, 0, layout == 1 ? bottom : 0, w, h, w, h);
      frame = frame.offsetBy(x0, y0);
      if (cellheight) {
        const double n = number(cellheight).doubleValue();
        // A percentage is taken of the form's height, so the frame has to be known first: "25%" of
        // 400 gives cells of 100.
        form->setCellheight(cellheight->ends_with("%") ? n * frame.height() / 100 : n);
      }
      form->setFrame(frame);
      form->setTableinfo(*table);
    }

    if (tables->size() <= 1) form->setViewMaxheight(std::max(form->viewMaxheight(), fullW));
    const Rect f = form->frame();
    // Outside layout 1 the next form goes to the right: in the 320 wide container a first form
    // from x 5 to 105 leaves a default width of 310 - 105 = 205. With layout 1 the origin stays
    // and bottom alone moves on.
    if (layout != 1) x0 = f.maxX();
    bottom = f.maxY();
    h = BH - y0;
    if (layout != 1) w = fullW - x0;
    tableShowSize_ = Size{x0, bottom};

    // Runs for forms that were already there too, so another pass gives them the theme's present
    // colours. A clear background also means no border.
    if (form->clBackground() == Color::clear()) {
      form->layer().setBorderWidth(0);
    } else {
      form->setBackgroundColor(qmxThemeBackgroundColorTableJY());
      form->layer().setBorderColor(qmxThemeBorderColor());
    }
  }
  const double content = bottom - b.minY();
  // The content is at least as high as the container: with bounds starting at 0 and a height of
  // 480, a bottom at 300 gives 480 and one at 600 gives 600.
  setContentSize(Size{0, content > BH ? content : BH});
}

// Null unless a form was made under that name. The pointer is to the live list, which a change of
// configuration empties, so callers should not hold on to it.
const qmxUIVCBaseView::FormViews* qmxUIVCBaseView::getBaseControlsWithtableConfig(const std::string& name) const {
  if (name.empty() || !tableControls_.contains(name)) return nullptr;
  return &tablelist_;
}

std::shared_ptr<View> qmxUIVCBaseView::getViewWithTag(int tag) const {
  // Tag codes are strings, so the number is looked up as its decimal text. The forms are asked in
  // list order and the first hit wins.
  const std::string code = std::to_string(tag);
  for (const auto& form : tablelist_)
    if (auto control = form->controlWithTagcode(code)) return control;
  return nullptr;
}

std::shared_ptr<qmxUIBaseControlsCell> qmxUIVCBaseView::getCellWithFlag(const std::string& name) const {
  for (const auto& form : tablelist_)
    for (const auto& cell : form->getAyCells())
      if (cell->cellname() == name) return cell;
  return nullptr;
}

// Stops at the first form that refuses, so later ones are not asked. A form that gives no answer
// passes, while a container without forms fails.
bool qmxUIVCBaseView::CheckInput() {
  if (tablelist_.empty()) return false;
  // A copy, because the check may run code that replaces the forms while the loop is going.
  const FormViews forms = tablelist_;
  for (const auto& form : forms)
    if (!form->OnCheckData(*form).value_or(true)) return false;
  return true;
}

void qmxUIVCBaseView::OnRefreshTableView() {
  const FormViews forms = tablelist_;
  for (const auto& form : forms) form->OnRefreshView();
}

// Edits the stored description of the rows whose "Image" matches; no view is changed here. Despite
// the name, true means shown and writes "1".
void qmxUIVCBaseView::SetImageHidenFlag(const std::string& image, bool show) {
  for (const auto& form : tablelist_) {
    Dictionary* info = form->editTableinfo();
    Value* list = info ? info->find("tablelist") : nullptr;
    platform::Array* rows = list ? list->asArray() : nullptr;
    if (!rows) continue;
    for (Value& row : *rows) {
      Dictionary* d = row.asDictionary();
      if (!d) continue;
      const std::string* name = qmxPropertyText(*d, "Image");
      if (name && *name == image) d->set("Show", show ? "1" : "0");
    }
  }
}

// ---- values by tag ----

void qmxUIVCBaseView::setLabelText(const std::string& text, int tag) {
  // Like the accessors that follow, this does nothing when the tag belongs to no control of the
  // wanted kind; the getters return a fallback such as nullopt, false or -1 instead.
  if (auto label = controlWithTag<qmxUILabel>(tag)) label->setText(text);
}

std::optional<std::string> qmxUIVCBaseView::GetLabelText(int tag) const {
  if (auto label = controlWithTag<qmxUILabel>(tag)) return label->text();
  return std::nullopt;
}

void qmxUIVCBaseView::setEditorBecomeFirstResponder(int tag) {
  if (auto field = controlWithTag<qmxUITextField>(tag)) field->becomeFirstResponder();
}

void qmxUIVCBaseView::setEditorResignFirstResponder(int tag) {
  if (auto field = controlWithTag<qmxUITextField>(tag)) field->resignFirstResponder();
}

void qmxUIVCBaseView::setEditorDotValue(int64_t places, int tag) {
  // Negative places are ignored, while 0 is accepted and leaves no decimals. The text already in
  // the field is not cut; the new limit counts from the next change.
  if (places < 0) return;
  if (auto field = controlWithTag<qmxUITextField>(tag)) field->setQmxdotvalue(places);
}

void qmxUIVCBaseView::setEditorEnable(bool enabled, int tag) {
  if (auto field = controlWithTag<qmxUITextField>(tag)) field->setEnabled(enabled);
}

void qmxUIVCBaseView::setEditorText(const std::optional<std::string>& text,
                                    const std::optional<std::string>& placeholder, int tag, bool notify) {
  auto field = controlWithTag<qmxUITextField>(tag);
  if (!field) return;
  const std::string value = text.value_or("");
  // An equal text is skipped, so setting the same value twice is reported once. A null text is
  // applied and reported even when the field is already empty.
  if (!text || field->text() != value) {
    field->setText(value);
    // Setting the text alone reports nothing. Posting the platform's change notification with the
    // field as sender takes the new text through the field's own filters and on to the delegate,
    // as if it had been typed.
    if (notify)
      platform::NotificationCenter::defaultCenter().post(std::string(platform::kTextFieldTextDidChangeNotification),
                                                         static_cast<const void*>(field.get()));
  }
  // Independent of the comparison above: a new placeholder is applied even if the text is
  // unchanged, and null leaves the old one.
  if (placeholder) field->setPlaceholder(*placeholder);
}

void qmxUIVCBaseView::setEditorText(const std::optional<std::string>& text,
                                    const std::optional<std::string>& placeholder, int tag) {
  setEditorText(text, placeholder, tag, true);
}

std::optional<std::string> qmxUIVCBaseView::GetEidtorText(int tag) const {
  if (auto field = controlWithTag<qmxUITextField>(tag)) return field->text();
  return std::nullopt;
}

void qmxUIVCBaseView::setCheckBoxValue(bool checked, int tag) {
  if (auto box = controlWithTag<qmxUICheckButton>(tag)) box->setqmxUIBaseViewValue(std::string(checked ? "1" : "0"));
}

bool qmxUIVCBaseView::getCheckBoxValue(int tag) const {
  if (auto box = controlWithTag<qmxUICheckButton>(tag)) return Value(box->getqmxUIBaseViewValue().value_or("")).boolValue();
  return false;
}

void qmxUIVCBaseView::setComBoxTextField(int tag) {
  if (auto list = controlWithTag<qmxUIDroplistView>(tag)) list->setTextFieldText();
}

// values goes to setAyData and content to setAyValue, crosswise to what the names suggest. When
// both are null the list gets two empty arrays, its text is cleared and the index passed in gives
// way to -1; when just one is null it is handed on as it is.
void qmxUIVCBaseView::setComBoxData(std::shared_ptr<Values> values, std::shared_ptr<Values> content, int64_t index,
                                    int tag) {
  auto list = controlWithTag<qmxUIDroplistView>(tag);
  if (!list) return;
  if (!values && !content) {
    list->setAyValue(std::make_shared<Values>());
    list->setAyData(std::make_shared<Values>());
    list->setText(std::string());
    index = -1;
  } else {
    list->setAyData(std::move(values));
    list->setAyValue(std::move(content));
  }
  // The selection follows the arrays, since it is an index into them.
  list->setSelectindex(index);
}

void qmxUIVCBaseView::setComBoxData(std::shared_ptr<Values> values, std::shared_ptr<Values> content, int64_t index,
                                    int tag, bool drop) {
  // Decided before the call below, because std::move leaves content empty. Opening needs content
  // with at least one entry.
  const bool open = drop && content && !content->empty();
  setComBoxData(std::move(values), std::move(content), index, tag);
  if (!open) return;
  if (auto list = controlWithTag<qmxUIDroplistView>(tag)) list->doShowList(1);
}

void qmxUIVCBaseView::setComBoxText(const std::optional<std::string>& text, int tag) {
  if (auto list = controlWithTag<qmxUIDroplistView>(tag)) list->setText(text);
}

int64_t qmxUIVCBaseView::getComBoxSelctedIndex(int tag) const {
  if (auto list = controlWithTag<qmxUIDroplistView>(tag)) return list->selectindex();
  return -1;
}

std::string qmxUIVCBaseView::getComBoxText(int tag) const {
  if (auto list = controlWithTag<qmxUIDroplistView>(tag)) return list->text().value_or("");
  return std::string();
}

void qmxUIVCBaseView::setComBoxPlaceholder(const std::string& placeholder, int tag) {
  if (auto list = controlWithTag<qmxUIDroplistView>(tag)) list->setPlaceholder(placeholder);
}

void qmxUIVCBaseView::setComBoxShowType(int64_t bits, int tag) {
  // Adds bits and cannot clear them: 4 with 2 added becomes 6, and a later 0 leaves it at 6.
  if (auto list = controlWithTag<qmxUIDroplistView>(tag)) list->setDroplistViewType(list->droplistViewType() | bits);
}

void qmxUIVCBaseView::setButtonTitle(const std::string& title, const Color& color, platform::ControlState state,
                                     int tag) {
  auto button = controlWithTag<qmxUIButton>(tag);
  if (!button) return;
  button->setTitle(title, state);
  button->setTitleColor(color, state);
}

std::optional<std::string> qmxUIVCBaseView::getButtonTitle(int tag, platform::ControlState state) const {
  if (auto button = controlWithTag<qmxUIButton>(tag)) return button->titleForState(state);
  return std::nullopt;
}

void qmxUIVCBaseView::setButtonBGImage(std::shared_ptr<const platform::Image> image, int tag) {
  if (auto button = controlWithTag<qmxUIButton>(tag)) button->setBackgroundImage(std::move(image), platform::ControlState::Normal);
}

// ---- keyboard and touches ----

std::shared_ptr<View> qmxUIVCBaseView::viewInTree(const void* sender) {
  if (!sender) return nullptr;
  return findSender(sharedView(), sender);
}

// Lifts the container when the focused input would be covered. Positions are taken in the window,
// so they already include earlier lifts. With a screen of 480 and 260 for keyboard and bar
// together the limit is 220: an input ending at 300 lifts by 80, a next one ending at 250 lifts by
// 30 more, and keyboardHeight_ then holds 110.
void qmxUIVCBaseView::keyboardWasShown(const platform::Notification& notification) {
  if (notification.name != kQmxShowKeyBoardNotification) return;
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  // The sender counts only when it is one of this container's own controls: a control of
  // another screen taking the keyboard closes the open lists here but moves nothing.
  const std::shared_ptr<View> sender = viewInTree(notification.sender);
  const FormViews forms = tablelist_;
  for (const auto& form : forms) form->doHiddenDroplistEx(sender.get());
  if (!sender || !(std::dynamic_pointer_cast<qmxUITextField>(sender) || std::dynamic_pointer_cast<qmxUITextView>(sender)))
    return;

  const double bottomY = getqmxwindowy(*sender, nullptr) + sender->frame().height();
  const double kb = platform::Environment::current().isPad() ? kKeyboardHeightPad : kKeyboardHeightPhone;
  const double S = screenHeight();
  const double old = std::trunc(keyboardHeight_);
  // An input that is already clear needs no move, and an earlier lift stays in place.
  if (bottomY <= S - kb - kKeyboardBar) return;
  const double s = bottomY - S + kb + kKeyboardBar;
  // Added to the earlier lift instead of replacing it, so that one hide can undo several moves.
  keyboardHeight_ = old + s;
  const double moved = std::trunc(s);
  platform::Animation::animate(kLiftDuration, [&] {
    const Rect f = frame();
    setFrame(Rect(f.minX(), f.minY() - moved, f.width(), f.height()));
    setContentOffset(Point{0, std::trunc(contentOffset().y)});
  });
  logShift(platform::format("keyboardWillShow :%d", static_cast<int>(moved)));
}

void qmxUIVCBaseView::keyboardWasHidden(const platform::Notification& notification) {
  if (notification.name != kQmxHideKeyBoardNotification) return;
  // Without a lift there is nothing to undo, and a control of another screen must not bring this
  // container down.
  if (keyboardHeight_ <= 0 || !viewInTree(notification.sender)) return;
  const double shift = keyboardHeight_;
  // Cleared before the move, so a second hide notification finds nothing left to undo.
  keyboardHeight_ = 0;
  platform::Animation::animate(kLiftDuration, [&] {
    const Rect f = frame();
    setFrame(Rect(f.minX(), f.minY() + shift, f.width(), f.height()));
  });
  logShift("keyboardWillHideEx");
}

void qmxUIVCBaseView::keyboardDidHide() { OnCloseKeybord(this); }

void qmxUIVCBaseView::touchesBegan(const platform::Touches& touches) {
  (void)touches;
  // A touch beside the inputs closes the keyboard; qmxUITextField stops the touches that begin on
  // it, so tapping a field does not end up here.
  keyboardDidHide();
}

bool qmxUIVCBaseView::OnCloseKeybord(View* view) { return QMXUIBaseView::OnCloseKeybord(view); }

void qmxUIVCBaseView::OnTap(const std::shared_ptr<platform::Object>& sender) {
  auto delegate = qmxDelegate();
  // The delegate is called by method name, so it is first asked whether it has that method.
  if (delegate && platform::responds(delegate, "OnTap:")) qmxperformSelector(delegate, "OnTap:", platform::objectArg(sender));
}

// ---- what the forms relay ----

void qmxUIVCBaseView::OnButtonClick(View& sender) {
  if (auto d = delegateAs<qmxUIButtonDelegate>()) d->OnButtonClick(sender);
}

void qmxUIVCBaseView::qmxUIBaseView_checked(View& control, bool checked) {
  if (auto d = delegateAs<qmxUIBaseViewCheckDelegate>()) d->qmxUIBaseView_checked(control, checked);
}

void qmxUIVCBaseView::qmxUIBaseView_textchange(View& control, const std::string& text) {
  // Text views use the same interface, but their reports end here; the two methods below filter in
  // the same way.
  if (!dynamic_cast<qmxUITextField*>(&control)) return;
  if (auto d = delegateAs<qmxUIBaseViewTextDelegate>()) d->qmxUIBaseView_textchange(control, text);
}

void qmxUIVCBaseView::qmxUIBaseView_focuseChanged(View& control, const std::string& text) {
  if (!dynamic_cast<qmxUITextField*>(&control)) return;
  if (auto d = delegateAs<qmxUIBaseViewTextDelegate>()) d->qmxUIBaseView_focuseChanged(control, text);
}

void qmxUIVCBaseView::qmxUIBaseView_beginEditText(View& control, const std::string& text) {
  if (!dynamic_cast<qmxUITextField*>(&control)) return;
  if (auto d = delegateAs<qmxUIBaseViewTextDelegate>()) d->qmxUIBaseView_beginEditText(control, text);
}

void qmxUIVCBaseView::qmxDroplistView_didSelectIndex(qmxUIDroplistView& droplistView, int64_t row) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) d->qmxDroplistView_didSelectIndex(droplistView, row);
}

void qmxUIVCBaseView::qmxDroplistViewBeginShowData(qmxUIDroplistView& droplistView) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) d->qmxDroplistViewBeginShowData(droplistView);
}

void qmxUIVCBaseView::qmxDroplistViewGetData(qmxUIDroplistView& droplistView) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) d->qmxDroplistViewGetData(droplistView);
}

bool qmxUIVCBaseView::qmxDroplistView_didDeleteIndex(qmxUIDroplistView& droplistView, int64_t row) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) return d->qmxDroplistView_didDeleteIndex(droplistView, row);
  // Without a delegate to ask, the answer is yes.
  return true;
}

// Puts the list directly below the control and ignores the point passed in. A wider list is
// centred on the control: a control 100 wide at x 50 with a list of 160 gives an offset of -30, so
// x 20. A list that would pass the right screen edge moves left: on a screen of 320, x 200 with a
// width of 160 becomes 160.
Point qmxUIVCBaseView::qmxDroplistView_point(qmxUIDroplistView& droplistView, Point point) {
  (void)point;
  const Rect f = droplistView.frame();
  const double listWidth = droplistView.listviewwidth();
  double d = 0;
  if (listWidth > f.width()) d = std::trunc((f.width() - listWidth) / 2);
  // The height to skip comes from the text field when the list is editable, else from the button;
  // a missing one counts as 0.
  const bool edit = (droplistView.droplistViewType() & qmxUIDroplistView::kListEdit) != 0;
  const View* rowView = edit ? static_cast<const View*>(droplistView.textfield().get())
                             : static_cast<const View*>(droplistView.textbtn().get());
  const double rowH = rowView ? std::trunc(rowView->frame().height()) : 0;
  double x = std::trunc(d + getqmxwindowx(droplistView, this));
  // The list is added to the scrolled content, so the scroll offset belongs to its position.
  const double y = std::trunc(rowH + getqmxwindowy(droplistView, this) + contentOffset().y);
  const double W = std::trunc(std::max(listWidth, f.width()));
  if (x + W > screenWidth()) x = screenWidth() - W;
  return {x, y};
}

// Places an opened list, chooses its parent view and lifts the container if the list runs too low
// on the screen. The delegate is told last, even when listView is not a view; its answer is not
// used and the result is true.
bool qmxUIVCBaseView::qmxDroplistView_showlistview(qmxUIDroplistView& droplistView,
                                                   const std::shared_ptr<platform::Object>& listView) {
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  if (auto L = std::dynamic_pointer_cast<View>(listView)) {
    const Point origin = qmxDroplistView_point(droplistView, L->frame().origin);
    const Size size = L->frame().size;
    L->setFrame(Rect(origin, size));
    // The space from the list's top to the lower edge of the visible part: a height of 400
    // scrolled by 50 with the list at 300 leaves 150. With a delegate, a list of 150 or more is
    // meant for the delegate's view; a shorter one stays here.
    const double room = frame().height() + contentOffset().y - L->frame().minY();
    const auto delegate = qmxDelegate();
    if (L->frame().height() >= room && delegate) {
      // The delegate may be a view itself or a controller, whose view then serves as host.
      std::shared_ptr<View> host = std::dynamic_pointer_cast<View>(delegate);
      if (!host)
        if (auto controller = std::dynamic_pointer_cast<platform::ViewController>(delegate)) host = controller->view();
      if (host) {
        // Too long for the form: it opens in the screen's view instead, below the top of
        // the container.
        const double half = droplistView.textfield() ? droplistView.textfield()->frame().height() / 2 : 0;
        const float y = static_cast<float>(getqmxwindowy(*this, nullptr) + half);
        L->setFrame(Rect(L->frame().minX(), y, size.width, size.height));
        host->addSubview(L);
      }
    } else {
      addSubview(L);
    }
    droplistView.setNShowSuper(true);
    bringSubviewToFront(L);

    const double bottom = std::trunc(getqmxwindowy(*L, nullptr) + L->frame().height());
    const double old = std::trunc(keyboardHeight_);
    const double S = screenHeight();
    // Just the bar is kept free here, not the keyboard: with a screen of 480 and a bar of 40, a
    // list ending at 500 lifts by 60. The amount joins the same sum as the keyboard's lift, so
    // keyboardWasHidden gives back both together.
    if (bottom > S - kKeyboardBar) {
      const double s = bottom - S + kKeyboardBar;
      keyboardHeight_ = old + s;
      const double moved = std::trunc(s);
      platform::Animation::animate(kLiftDuration, [&] {
        const Rect f = frame();
        const double needed = L->frame().maxY();
        // The height grows to the list's lower edge where needed, so that a list inside the
        // container does not reach beyond its frame.
        setFrame(Rect(f.minX(), f.minY() - moved, f.width(), needed > f.height() ? needed : f.height()));
      });
      logShift(platform::format("keyboardWillShow :%d", static_cast<int>(moved)));
    }
  }
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) d->qmxDroplistView_showlistview(droplistView, listView);
  return true;
}
