/*
 * Builds a form from a table description: rows stacked from the top, controls placed left to right
 * in them, and the form's height taken from the sum. Rows and controls are found again by tag, so
 * a resize reuses them and only a reload hands out property strings again. Controls with a tag
 * code enter a registry, which the data check and the lookups by code read. Detail texts are kept
 * beside the description and matched to rows by index. Control events come back to the form, which
 * passes them to its own delegate.
 */
#include "Vantel/forms/qmxUIBaseControlsView.h"

#include <algorithm>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "Vantel/foundation/UIView_qmxExtern.h"
#include "Vantel/forms/qmxPropertyText.h"
#include "Vantel/forms/qmxUIBaseControlsCell.h"
#include "Vantel/forms/qmxUIButton.h"
#include "Vantel/forms/qmxUICheckButton.h"
#include "Vantel/forms/qmxUIDroplistView.h"
#include "Vantel/forms/qmxUILabel.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/forms/qmxUITextField.h"
#include "Vantel/forms/qmxUITextView.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"

// Zero selects the light colours of the detail table, other values the dark ones. It is read while
// rows are described or built, so a change recolours nothing until then.
std::atomic<int32_t> g_nJYBackBlackColor{0};

using platform::Dictionary;
using platform::Rect;
using platform::Size;
using platform::Value;
using platform::View;

namespace {

// Shared by every form view: closing keyboards makes controls post notifications whose
// observers may close keyboards again.
bool g_closingKeyboards = false;

// A flag of a row ("Create", "Show"): present, not an empty text, and 0.
bool isZeroFlag(const Value* v) {
  // A row without the flag, or with an empty one, is created and shown; it takes a 0 to leave it
  // out or hide it.
  if (!v || v->isNull()) return false;
  if (const std::string* s = v->asString(); s && s->empty()) return false;
  return v->intValue() == 0;
}

std::string textOf(const Dictionary& dict, std::string_view key) {
  const std::string* s = qmxPropertyText(dict, key);
  return s ? *s : std::string();
}

// The data check of one control: nothing when the control has none; else whether it
// passes, and its placeholder when it has one.
struct Check {
  bool pass = true;
  std::optional<std::string> placeholder;
};

// An empty result means the control takes no part in the check. Only text fields and drop lists
// can bring a placeholder, which decides how OnCheckData reports the failure.
std::optional<Check> checkControl(platform::Object& control) {
  if (auto* f = dynamic_cast<qmxUITextField*>(&control)) return Check{f->onCheckdata(), f->placeholder()};
  if (auto* d = dynamic_cast<qmxUIDroplistView*>(&control)) return Check{d->onCheckdata(), d->placeholder()};
  if (auto* t = dynamic_cast<qmxUITextView*>(&control)) return Check{t->onCheckdata(), std::nullopt};
  if (auto* b = dynamic_cast<qmxUIButton*>(&control)) return Check{b->onCheckdata(), std::nullopt};
  if (auto* c = dynamic_cast<qmxUICheckButton*>(&control)) return Check{c->onCheckdata(), std::nullopt};
  if (auto* s = dynamic_cast<qmxUISwitch*>(&control)) return Check{s->onCheckdata(), std::nullopt};
  return std::nullopt;
}

}  // namespace

qmxUIBaseControlsView::~qmxUIBaseControlsView() = default;

void qmxUIBaseControlsView::init(const Rect& frame) {
  cellheight_ = platform::Environment::current().isPad() ? 35 : 44;
  View::init(frame);
  setNRadius(10);
  setClBackground(colorWithRGBULong(0x262626));
  layer().setBorderColor(colorWithRGBULong(0x262626));
}

// Moving the form rebuilds nothing, only a change of bounds does, and without reload, so controls
// keep their configuration. viewMaxheight_ remembers the greatest height so far.
void qmxUIBaseControlsView::setFrame(const Rect& frame) {
  const Rect before = bounds();
  View::setFrame(frame);
  if (bounds() != before) onCreateTable(false);
  viewMaxheight_ = std::max(viewMaxheight_, bounds().height());
}

// An empty or equal description is ignored; OnRefreshView forces a rebuild. The detail texts are
// cleared because they are matched by row index and would otherwise be written into the first two
// controls of the new rows.
void qmxUIBaseControlsView::setTableinfo(const Dictionary& info) {
  if (info.empty() || (tableinfo_ && *tableinfo_ == info)) return;
  detailTexts_.clear();
  tableinfo_ = info;
  onCreateTable(true);
}

void qmxUIBaseControlsView::OnRefreshView() { onCreateTable(true); }

void qmxUIBaseControlsView::setNRadius(int32_t radius) {
  nRadius_ = radius < 1 ? 0 : radius;
  layer().setBorderWidth(nRadius_ == 0 ? 0 : 0.5);
  layer().setCornerRadius(nRadius_);
}

void qmxUIBaseControlsView::setClBackground(const platform::Color& color) {
  clBackground_ = color;
  setBackgroundColor(color);
}

// ---- building ----

void qmxUIBaseControlsView::onCreateTable(bool reload) {
  // A description set before the form has a size just waits here; the first setFrame that gives it
  // one builds the rows.
  if (bounds().isNull() || bounds().isEmpty() || !tableinfo_ || tableinfo_->empty()) return;
  const Value* list = tableinfo_->find("tablelist");
  const platform::Array* rows = list ? list->asArray() : nullptr;
  if (!rows || rows->empty()) return;
  // Controls keep this form alive while they call back into it.
  const std::shared_ptr<platform::Object> keep = shared_from_this();

  const double width = bounds().width();
  double y = 0;
  double h = cellheight_;
  for (size_t i = 0; i < rows->size(); ++i) {
    const Dictionary* row = (*rows)[i].asDictionary();
    if (!row) continue;
    const std::string image = textOf(*row, "Image");
    // A skipped row takes no space, but i still counts it, so the tags of the rows below do not
    // depend on it.
    if (image.empty() || isZeroFlag(row->find("Create"))) continue;
    const bool hidden = isZeroFlag(row->find("Show"));

    // Row tags go up in steps of 100 from the form's tag and controls follow their row: with form
    // tag 0 the third row is 300 and its second control 302. setListViewData and detailText rely
    // on this scheme, which has room for 99 controls in a row.
    const int64_t rowTag = tag() + static_cast<int64_t>(i + 1) * 100;
    auto cell = std::dynamic_pointer_cast<qmxUIBaseControlsCell>(viewWithTag(rowTag));
    if (!cell) {
      cell = View::create<qmxUIBaseControlsCell>();
      cell->setTag(rowTag);
      cell->setBDetailShow(bDetailShow_);
      cell->setQmxdelegate(sharedAs<qmxUIBaseControlsView>());
      tablecells_.push_back(cell);
      addSubview(cell);
    }
    cell->setCellname(image);
    if (nsgridcolor_ && !nsgridcolor_->empty()) cell->setNsgridcolor(*nsgridcolor_);
    cell->setBgridline(i == 0 ? false : bGridLine_);
    cell->setHidden(hidden);
    // The row starts at the default height on each build, even if it grew before, so its controls
    // are measured against the same height and a second build can arrive at the same sum.
    cell->setFrame(Rect(0, y, width, h));

    const Value* items = row->find("itemarray");
    if (!items || items->isNull()) continue;
    onCreateTableCell(*cell, *row, reload);
    h = std::max(h, cell->frame().height());
    // A separator row is 2 high whatever its controls measured, unless an item's property gives a
    // height; the last one given counts. With "height=6|" the row is 6 high.
    if (platform::toLowerAscii(image).starts_with("qmxline")) {
      h = 2;
      if (const platform::Array* list = items->asArray()) {
        for (const Value& item : *list) {
          const Dictionary* d = item.asDictionary();
          if (!d) continue;
          Dictionary property;
          setqmxProperty(property, textOf(*d, "itemproperty"));
          if (const std::string* height = qmxPropertyNonEmpty(property, "height"))
            h = Value(*height).doubleValue();
        }
      }
    }
    cell->setFrame(Rect(0, y, width, h));
    // A hidden row is built and framed but does not move y, so the next row takes its place.
    if (!hidden) y += h;
    h = cellheight_;
  }
  // The new height builds once more (without reload), ending with the same height.
  if (y != bounds().height()) {
    const Rect f = frame();
    setFrame(Rect(f.minX(), f.minY(), f.width(), y));
  }
}

// x is the left edge for the next control, h the greatest height asked for so far. The row keeps
// its starting height until the loop ends, so controls are centred in that height and not in the
// one the row grows to. Empty items still count in j, since control tags come from it.
void qmxUIBaseControlsView::onCreateTableCell(qmxUIBaseControlsCell& cell, const Dictionary& row, bool reload) {
  double h = cell.bounds().height();
  double x = 0;
  const Value* itemsValue = row.find("itemarray");
  const platform::Array* items = itemsValue ? itemsValue->asArray() : nullptr;
  std::shared_ptr<View> background;
  if (items) {
    for (size_t j = 0; j < items->size(); ++j) {
      const Dictionary* item = (*items)[j].asDictionary();
      if (item && !item->empty()) {
        const Size next = onCreateControlswithCell(cell, *item, static_cast<int32_t>(j), x, reload);
        x = next.width;
        h = std::max(h, next.height);
      }
      // After the first item x is the right edge of the title, so the background covers just the
      // title column. It goes in at index 0 to lie behind the title, and is stretched at the end
      // because later controls can make the row taller.
      if (j == 0 && bDetailShow_) {
        // One background per row, reused by later builds.
        for (const auto& sub : cell.subviews())
          if (sub->tag() == kDetailBackgroundTag) background = sub;
        if (!background) {
          background = View::create();
          background->setTag(kDetailBackgroundTag);
          cell.insertSubview(background, 0);
        }
        background->setBackgroundColor(
            colorWithQmxRGBStr(g_nJYBackBlackColor.load() == 0 ? "247, 247, 247" : "41,41,41"));
        background->setFrame(Rect(0, 0, x, h));
      }
    }
  }
  const Rect f = cell.frame();
  cell.setFrame(Rect(f.minX(), f.minY(), f.width(), h));
  if (background) background->setFrame(Rect(0, 0, background->frame().width(), h));
}

// Finds or makes the control of one item, then fills, registers and places it. The returned width
// is where the next control may start, the height what the row needs for this one; an unknown type
// returns x and 0 and so takes no room.
Size qmxUIBaseControlsView::onCreateControlswithCell(qmxUIBaseControlsCell& cell, const Dictionary& item,
                                                     int32_t index, double x, bool reload) {
  std::string type = platform::toLowerAscii(textOf(item, "itemtype"));
  if (type.empty()) return {x, 0};
  if (type == "qmxedit") type = "qmxtextfield";
  const int64_t controlTag = cell.tag() + index + 1;
  const std::string property = textOf(item, "itemproperty");
  const double rowWidth = cell.bounds().width();
  const auto self = sharedAs<qmxUIBaseControlsView>();

  std::shared_ptr<View> found = viewWithTag(controlTag);
  std::shared_ptr<View> control;
  // Finds the control of that class, reconfiguring it on reload, or makes it.
  auto take = [&]<class T>(auto make, auto wire) {
    if (auto existing = std::dynamic_pointer_cast<T>(found)) {
      if (reload) existing->setProperty(property);
      control = existing;
      return;
    }
    if (found) {
      control = found;
      return;
    }
    std::shared_ptr<T> made = make();
    made->setTag(controlTag);
    wire(*made);
    control = made;
  };
  auto none = [](auto&) {};
  if (type == "qmxlabel") {
    take.operator()<qmxUILabel>([&] { return qmxUILabel::initWithProperty(property, rowWidth, cellheight_); }, none);
  } else if (type == "qmxtextview") {
    take.operator()<qmxUITextView>([&] { return qmxUITextView::initWithProperty(property); },
                                   [&](qmxUITextView& v) {
                                     v.setQmxdelegate(self);
                                     // Narrowed to the room left before the detail text is
                                     // measured, because the view takes its height from the text
                                     // in setFrame. In a row 320 wide with x at 125 it gets at
                                     // most 190.
                                     const Rect f = v.frame();
                                     const double nx = std::max(x, f.minX());
                                     v.setFrame(Rect(nx, f.minY(), std::min(f.width(), rowWidth - nx - 5), f.height()));
                                   });
  } else if (type == "qmxtextfield") {
    take.operator()<qmxUITextField>([&] { return qmxUITextField::initWithProperty(property); },
                                    [&](qmxUITextField& v) { v.setQmxdelegate(self); });
  } else if (type == "qmxbutton") {
    take.operator()<qmxUIButton>([&] { return qmxUIButton::initWithProperty(property, rowWidth); },
                                 [&](qmxUIButton& v) { v.setQmxdelegate(self); });
  } else if (type == "qmxcheckbox") {
    take.operator()<qmxUICheckButton>([&] { return qmxUICheckButton::initWithProperty(property); },
                                      [&](qmxUICheckButton& v) { v.setQmxdelegate(self); });
  } else if (type == "qmxcombox") {
    // A drop list keeps its first configuration: a reload would drop its values and text.
    if (auto existing = std::dynamic_pointer_cast<qmxUIDroplistView>(found)) {
      control = existing;
    } else {
      take.operator()<qmxUIDroplistView>([&] { return qmxUIDroplistView::initWithProperty(property); },
                                         [&](qmxUIDroplistView& v) { v.setQmxdelegate(self); });
    }
  } else if (type == "qmxswitch") {
    take.operator()<qmxUISwitch>([&] { return qmxUISwitch::initWithProperty(property); },
                                 [&](qmxUISwitch& v) { v.setQmxdelegate(self); });
  } else {
    return {x, 0};
  }
  if (!found) cell.addSubview(control);
  if (const std::string* text = detailText(cell, index)) {
    if (auto* value = dynamic_cast<qmxUIBaseViewDelegate*>(control.get())) value->setqmxUIBaseViewValue(*text);
    // Measured before it is placed, so a long value makes its row grow: a text view takes
    // the height of its text in setFrame.
    control->setFrame(control->frame());
  }

  // Visibility follows the row on each build, so a control hidden or shown on its own is reset
  // here.
  control->setHidden(cell.isHidden());
  // Two controls with the same code share one entry, and the later one holds it.
  if (auto* value = dynamic_cast<qmxUIBaseViewDelegate*>(control.get()))
    if (const auto& code = value->qmxtagcode()) setqmxUIBaseViewControl(*code, control);

  const double rowHeight = cell.bounds().height();
  const double next = setControlsFrame(*control, x, rowWidth, rowHeight);
  Rect f = control->frame();
  // The row must hold the control with equal margins above and below. In a row 44 high, a control
  // 30 high sits at 7 and needs 7 + 30 + 7 = 44. One 60 high with its top at 5 would need 70, so
  // it moves to 0 and asks for 60.
  double needed = 2 * f.minY() + f.height();
  if (needed > rowHeight) {
    const double y = (rowHeight - f.height()) / 2;
    f = Rect(f.minX(), y > 0 ? y : 0, f.width(), f.height());
    control->setFrame(f);
    needed = 2 * f.minY() + f.height();
  }
  return {next, needed};
}

// Cuts the width to the room left but never widens it. In a row 320 wide, a control 300 wide
// placed at 125 becomes 185 wide with bAutoCalcul_ and the next starts at 315; without it the
// width is 195 and the next starts at 320. A control at least as high as the row keeps its own
// top, which the caller then corrects.
double qmxUIBaseControlsView::setControlsFrame(View& control, double x, double maxwidth, double maxheight) {
  const Rect f = control.frame();
  const double nx = std::max(x, f.minX());
  const double nw = std::min(f.width(), maxwidth - nx - (bAutoCalcul_ ? 10 : 0));
  const double ny = maxheight > f.height() ? (maxheight - f.height()) / 2 : f.minY();
  const Rect placed(nx, ny, nw, f.height());
  if (placed != f) control.setFrame(placed);
  return nx + nw + (bAutoCalcul_ ? 5 : 0);
}

// ---- registry ----

qmxUIBaseControlsView::Entry* qmxUIBaseControlsView::findEntry(const std::string& key) {
  // Keys stay unique because both setters replace an existing entry. Use the pointer before the
  // table gains or loses an entry.
  if (!tableControls_) return nullptr;
  for (Entry& e : *tableControls_)
    if (e.key == key) return &e;
  return nullptr;
}

// Records a plain number, replacing a control under the same key. controlWithTagcode then returns
// nothing for it and the data check passes over it.
void qmxUIBaseControlsView::setqmxUIBaseView(const std::string& key, int64_t tag) {
  if (key.empty()) return;
  if (!tableControls_) tableControls_.emplace();
  if (Entry* e = findEntry(key)) {
    *e = Entry{key, nullptr, tag};
    return;
  }
  tableControls_->push_back(Entry{key, nullptr, tag});
}

void qmxUIBaseControlsView::removeqmxUIBaseView(const std::string& key) {
  if (key.empty() || !tableControls_) return;
  std::erase_if(*tableControls_, [&](const Entry& e) { return e.key == key; });
}

void qmxUIBaseControlsView::setqmxUIBaseViewControl(const std::string& tagcode,
                                                    const std::shared_ptr<platform::Object>& control) {
  if (tagcode.empty() || !control) return;
  if (!tableControls_) tableControls_.emplace();
  // Replacing in place keeps the entry's position, and with it the order in which OnCheckData
  // meets the controls. The entry holds the control strongly.
  if (Entry* e = findEntry(tagcode)) {
    *e = Entry{tagcode, control, 0};
    return;
  }
  tableControls_->push_back(Entry{tagcode, control, 0});
}

// The caller has to know which kind to expect: a control comes out as a shared pointer to
// platform::Object, whatever its class, a number as a Value. An unknown or empty key gives an
// empty result.
std::any qmxUIBaseControlsView::getqmxUIBaseViewWithTag(const std::string& tagcode) {
  if (tagcode.empty()) return {};
  const Entry* e = findEntry(tagcode);
  if (!e) return {};
  if (e->control) return e->control;
  return Value(e->number);
}

std::shared_ptr<View> qmxUIBaseControlsView::controlWithTagcode(const std::string& tagcode) const {
  if (tagcode.empty() || !tableControls_) return nullptr;
  for (const Entry& e : *tableControls_)
    if (e.key == tagcode) return std::dynamic_pointer_cast<View>(e.control);
  return nullptr;
}

// ---- data check, keyboards, drop lists ----

std::optional<bool> qmxUIBaseControlsView::OnCheckData(View& sender) {
  (void)sender;
  if (!tableControls_) return true;
  // Rows top to bottom, controls left to right: the order in which they were recorded.
  std::shared_ptr<platform::Object> failing;
  std::optional<std::string> placeholder;
  for (const Entry& e : *tableControls_) {
    if (!e.control) continue;
    const std::optional<Check> check = checkControl(*e.control);
    if (!check || check->pass) continue;
    failing = e.control;
    placeholder = check->placeholder;
    break;
  }
  if (!failing) return true;
  // A failure with a placeholder closes the keyboard and shows that text, unless it is empty.
  // Without a placeholder the caller just gets false.
  if (placeholder) {
    keyboardDidHide();
    if (!placeholder->empty()) UIView_qmxExtern::showMessageBox(*this, *placeholder, 0, 0);
  }
  return false;
}

// Closes what is open in the rows, sparing keep, which may be a row or a control in one. A nested
// call returns at once, so observers cannot start the round again.
void qmxUIBaseControlsView::doHiddenDroplist(const View* keep) {
  if (g_closingKeyboards) return;
  g_closingKeyboards = true;
  // Clears the flag on every way out, an exception included; left set, it would turn all later
  // calls into no-ops.
  struct Reset {
    ~Reset() { g_closingKeyboards = false; }
  } reset;
  const std::shared_ptr<platform::Object> self = shared_from_this();
  // The loops walk copies, since closing a keyboard can run observers that change the sub-views.
  const auto rows = subviews();
  for (const auto& row : rows) {
    if (row.get() != keep) row->resignFirstResponder();
    const auto inside = row->subviews();
    for (const auto& sub : inside)
      if (sub.get() != keep) QMXUIBaseView::OnCloseKeybord(sub.get());
  }
}

// Inside the rows this closes drop lists only, and it neither checks nor sets the closing flag.
void qmxUIBaseControlsView::doHiddenDroplistEx(const View* keep) {
  const std::shared_ptr<platform::Object> self = shared_from_this();
  const auto rows = subviews();
  for (const auto& row : rows) {
    if (row.get() != keep) row->resignFirstResponder();
    CloseDropList(*row, keep);
  }
}

void qmxUIBaseControlsView::CloseDropList(View& view, const View* other) {
  (void)other;
  const auto inside = view.subviews();
  for (const auto& sub : inside)
    if (auto list = std::dynamic_pointer_cast<qmxUIDroplistView>(sub)) list->doHideListEx();
}

// ---- detail table ----

void qmxUIBaseControlsView::setListViewData(const std::vector<std::string>& titles,
                                            const std::vector<std::string>& values) {
  // Lists of different length are refused as a whole. Each pair becomes a row of a label and a
  // text view, at the control indexes 0 and 1 that detailText answers for.
  if (titles.size() != values.size()) return;
  const bool black = g_nJYBackBlackColor.load() != 0;
  // The texts stay out of the property strings (a "|" in a value would cut it short); the
  // build gives them to the controls before it measures the rows.
  const std::string titleProperty =
      black ? "textcolor=123,123,123|rect=,,120,|adjustsfontsizetofitwidth=1|"
            : "textcolor=0,0,0|rect=,,120,|adjustsfontsizetofitwidth=1|";
  const std::string valueProperty =
      black ? "maxlines=100|enabled=0|textcolor=255,255,255|" : "maxlines=100|enabled=0|textcolor=0,0,0|";
  platform::Array rows;
  std::vector<DetailTexts> texts;
  for (size_t i = 0; i < titles.size(); ++i) {
    platform::Array items;
    items.push_back(Dictionary{{"itemtype", "QMXLabel"}, {"itemproperty", titleProperty}});
    items.push_back(Dictionary{{"itemtype", "QMXTextView"}, {"itemproperty", valueProperty}});
    // The name must not be empty, or onCreateTable would skip the row.
    rows.push_back(Dictionary{{"Image", platform::format("qmxlistdetail%d", static_cast<int>(i))},
                              {"itemarray", std::move(items)}});
    texts.push_back({"  " + titles[i], (black ? "" : " ") + values[i]});
  }
  Dictionary info{{"tablelist", std::move(rows)},
                  {"tableproperty",
                   "radius=0|autocalcul=0|gridline=1|gridcolor=255,0,0|backgroundcolor=48,48,48|"
                   "bordercolor=48,48,48|cellheight=40|"}};
  nsgridcolor_ = "qmxGridSeperoter.png";
  // Equal descriptions still rebuild: the texts, which live outside them, may differ and
  // rows take the height of their new values.
  tableinfo_ = std::move(info);
  // Has to be in place before the build, which reads it through detailText; entry i belongs to row
  // i.
  detailTexts_ = std::move(texts);
  onCreateTable(true);
}

// Writes new values into existing rows without a rebuild, so rows are not measured again here.
// With form tag 0 the second value goes to row 200, control 202.
void qmxUIBaseControlsView::setListViewData(const std::vector<std::string>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const int64_t rowTag = tag() + static_cast<int64_t>(i + 1) * 100;
    auto cell = std::dynamic_pointer_cast<qmxUIBaseControlsCell>(viewWithTag(rowTag));
    if (!cell) continue;
    // Kept as well, or the next build would bring back the old text.
    if (i < detailTexts_.size()) detailTexts_[i].value = values[i];
    auto* control = dynamic_cast<qmxUIBaseViewDelegate*>(cell->viewWithTag(rowTag + 2).get());
    if (control) control->setqmxUIBaseViewValue(values[i]);
  }
}

const std::string* qmxUIBaseControlsView::detailText(const qmxUIBaseControlsCell& cell, int32_t index) const {
  // Reverses the row tag: with form tag 0, a cell tagged 300 gives 300 / 100 - 1 = 2. An ordinary
  // table has no detail texts, so its rows fall out of range and keep the text of their
  // properties.
  const int64_t row = (cell.tag() - tag()) / 100 - 1;
  if (row < 0 || row >= static_cast<int64_t>(detailTexts_.size())) return nullptr;
  const DetailTexts& texts = detailTexts_[static_cast<size_t>(row)];
  if (index == 0) return &texts.title;
  if (index == 1) return &texts.value;
  return nullptr;
}

// ---- relays ----

void qmxUIBaseControlsView::keyboardDidHide() {
  if (auto d = qmxdelegate()) d->keyboardDidHide();
}

void qmxUIBaseControlsView::OnButtonClick(View& sender) {
  // The request to close the keyboard goes out before the owner handles the click.
  keyboardDidHide();
  if (auto d = delegateAs<qmxUIButtonDelegate>()) d->OnButtonClick(sender);
}

void qmxUIBaseControlsView::qmxUIBaseView_checked(View& control, bool checked) {
  // When delegateAs yields nothing the event is dropped; the relays below that return a value have
  // a default of their own.
  if (auto d = delegateAs<qmxUIBaseViewCheckDelegate>()) d->qmxUIBaseView_checked(control, checked);
}

void qmxUIBaseControlsView::qmxUIBaseView_textchange(View& control, const std::string& text) {
  if (auto d = delegateAs<qmxUIBaseViewTextDelegate>()) d->qmxUIBaseView_textchange(control, text);
}

void qmxUIBaseControlsView::qmxUIBaseView_focuseChanged(View& control, const std::string& text) {
  if (auto d = delegateAs<qmxUIBaseViewTextDelegate>()) d->qmxUIBaseView_focuseChanged(control, text);
}

void qmxUIBaseControlsView::qmxUIBaseView_beginEditText(View& control, const std::string& text) {
  if (auto d = delegateAs<qmxUIBaseViewTextDelegate>()) d->qmxUIBaseView_beginEditText(control, text);
}

platform::Point qmxUIBaseControlsView::qmxDroplistView_point(qmxUIDroplistView& droplistView, platform::Point point) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) return d->qmxDroplistView_point(droplistView, point);
  return point;
}

bool qmxUIBaseControlsView::qmxDroplistView_showlistview(qmxUIDroplistView& droplistView,
                                                         const std::shared_ptr<platform::Object>& listView) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) return d->qmxDroplistView_showlistview(droplistView, listView);
  return false;
}

void qmxUIBaseControlsView::qmxDroplistViewWithDataview(qmxUIDroplistView& droplistView) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) d->qmxDroplistViewWithDataview(droplistView);
}

void qmxUIBaseControlsView::qmxDroplistViewBeginShowData(qmxUIDroplistView& droplistView) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) d->qmxDroplistViewBeginShowData(droplistView);
}

void qmxUIBaseControlsView::qmxDroplistViewGetData(qmxUIDroplistView& droplistView) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) d->qmxDroplistViewGetData(droplistView);
}

bool qmxUIBaseControlsView::qmxDroplistView_didDeleteIndex(qmxUIDroplistView& droplistView, int64_t row) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) return d->qmxDroplistView_didDeleteIndex(droplistView, row);
  // Without such an owner the answer is true, whereas qmxDroplistView_showlistview answers false.
  return true;
}

void qmxUIBaseControlsView::qmxDroplistView_didSelectIndex(qmxUIDroplistView& droplistView, int64_t row) {
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) d->qmxDroplistView_didSelectIndex(droplistView, row);
}

void qmxUIBaseControlsView::qmxDroplistViewWithDataviewHide(qmxUIDroplistView& droplistView) {
  // The other inputs are closed before the owner hears of it; this list is passed as keep and left
  // alone.
  doHiddenDroplist(&droplistView);
  if (auto d = delegateAs<qmxUIDroplistViewDelegate>()) d->qmxDroplistViewWithDataviewHide(droplistView);
}

void qmxUIBaseControlsView::touchesBegan(const platform::Touches& touches) {
  (void)touches;
  keyboardDidHide();
}
