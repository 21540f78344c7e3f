/*
 * Turns command button strings into toolbar items and into rows of trade buttons along the bottom
 * of a view, with the command id as each button's tag. For a toolbar, each entry, given directly
 * or read from the system settings, is packed into a position code that initWithTitle unpacks into
 * a button frame. Trade rows drop empty and home entries first, then set frames directly, either
 * as a plain row or over a tagged strip. Both row forms clear the old row of a view that keeps
 * rows before they add buttons, so that order must stay.
 */
#include "Vantel/bars/qmxUIBarButtonItem.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxBaseViewUIView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Toolbar.h"

namespace {

constexpr double kToolbarButtonHeight = 44;
constexpr double kTradeRowDefaultHeight = 49;
constexpr double kStripHeight = 44;
constexpr double kStripMargin = 6;

struct CommandButton {
  std::string title;
  int64_t command = 0;
  std::string background;  // "" when not given
  // The plain trade row alone uses the background and icon; toolbar items and the strip form
  // ignore both.
  std::string icon;
};

// Fields after the fourth are ignored. "Buy|12|bg.png" gives title "Buy", command 12, that
// background and an empty icon. Callers skip an entry that yields nothing.
std::optional<CommandButton> parseCommandButton(std::string_view entry) {
  if (entry.empty()) return std::nullopt;
  const std::vector<std::string> fields = platform::split(entry, "|");
  if (fields.size() < 2) return std::nullopt;
  CommandButton button;
  button.title = fields[0];
  button.command = platform::intValue(fields[1]);
  if (fields.size() > 2) button.background = fields[2];
  if (fields.size() > 3) button.icon = fields[3];
  return button;
}

int screenWidth() { return static_cast<int>(platform::Environment::current().screenBounds().width()); }

// Slot width of a row of `count` slots.
int slotWidth(int count) { return count <= 4 ? 80 : 45; }

// Left edge of slot `index` (from 0) of `count` slots over `total`; the last slot is pulled
// back when it would reach more than 20 points past the end.
int slotX(int total, int count, int index) {
  const int w = slotWidth(count);
  // Integer division, negative when the slots are wider than the row, so that they overlap. For 15
  // slots over 320: (320 - 675) / 16 = -22, a step of 23, and the last slot at 300 would end at
  // 345, past 340, so it is pulled back to 295. Four slots over 320 have gap 0 and start at 0, 80,
  // 160 and 240.
  const int gap = (total - count * w) / (count + 1);
  int x = gap + (gap + w) * index;
  if (index == count - 1 && x + w > total + 20) x = total + 20 - w;
  return x;
}

// The previous row leaves a view that keeps it; reports whether the view keeps rows.
qmxBaseViewUIView* rowKeeper(platform::View* view) { return dynamic_cast<qmxBaseViewUIView*>(view); }

// Makes a button without a frame or background; the caller sets those. The tag carries the command
// id, which is how the action can tell the buttons of a row apart.
std::shared_ptr<platform::Button> makeRowButton(const CommandButton& entry,
                                                const std::shared_ptr<platform::Object>& target,
                                                const std::string& action, double fontSize, bool glows) {
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  button->setShowsTouchWhenHighlighted(glows);
  button->setTag(entry.command);
  button->setFont(platform::Font::named(g_nsFontName.get(), fontSize));
  button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
  setQmxTitle(*button, entry.title);
  setQmxTitleColor(*button, qmxThemeTextColorButton());
  button->addTarget(target, action, platform::ControlEvent::TouchUpInside);
  return button;
}

// The icon sits just after the centred title (or centred without one), at most a square
// of half the room the title leaves.
void addIcon(platform::Button& button, const std::string& iconName) {
  auto image = imageQmxNamed(iconName);
  if (!image || image->size().width <= 0 || image->size().height <= 0) return;
  const std::string title = button.titleForState(platform::ControlState::Normal);
  const double tw = title.empty() ? 0 : platform::TextMeasurer::current()->sizeOfLine(title, button.font()).width;
  const platform::Rect b = button.bounds();
  // Reads the button's bounds, title and font, so all three must be set before this runs. A button
  // 100 wide with a title 40 wide leaves 30 on each side: an icon 32 wide becomes 30 x 30 and
  // starts at 30 + 40 - 3 = 67.
  const double side = std::max((b.width() - tw) / 2, 0.0);
  platform::Size size = image->size();
  if (size.width >= side) size = {side, side};
  const double x = tw > 0 ? (b.width() - tw) / 2 + tw - 3 : (b.width() - image->size().width) / 2;
  auto icon = platform::View::create<platform::ImageView>(
      platform::Rect(x, (b.height() - size.height) / 2, size.width, size.height));
  icon->setImage(image);
  icon->setTag(qmxUIBarButtonItem::kIconTag);
  // Leaves touches to the button beneath the icon.
  icon->setUserInteractionEnabled(false);
  button.addSubview(icon);
}

}  // namespace

// Keeps one string per array element, so an element that is not a string still takes up its
// position and later leaves its toolbar slot empty.
std::vector<std::string> qmxCommandButtonStrings(const platform::Array& array) {
  std::vector<std::string> strings;
  strings.reserve(array.size());
  for (const platform::Value& value : array) {
    const std::string* text = value.asString();
    strings.push_back(text ? *text : std::string());
  }
  return strings;
}

std::shared_ptr<qmxUIBarButtonItem> qmxUIBarButtonItem::initWithTitle(std::string title, int64_t tag,
                                                                      const std::shared_ptr<platform::Object>& target,
                                                                      int64_t nMsgID, int nTotalWidth) {
  std::shared_ptr<qmxUIBarButtonItem> item(new qmxUIBarButtonItem());
  // Set before the branch, so the company name item carries the message id too.
  item->nqmxTag_ = nMsgID;
  if (tag == 0) {
    std::string company;
    if (g_pSystermConfig) company = g_pSystermConfig->strCompanyName().value_or("");
    item->setTitle(company);
    item->nsTitle_ = std::move(company);
    item->setWidth(platform::Environment::current().screenBounds().width());
    item->setEnabled(false);
    return item;
  }
  // Unpacks the position code: 66 (0x42) is slot 2 of a row of 4. The slot counts from 1, while
  // slotX expects an index from 0.
  int count = static_cast<int>((tag & 0xF0) / 16);
  if (count == 0) count = 7;
  const int slot = static_cast<int>(tag & 0xF);
  const int w = slotWidth(count);
  const int total = nTotalWidth > 0 ? nTotalWidth : screenWidth();
  const int x = slotX(total, count, slot - 1);

  item->setSystemItem(platform::BarButtonSystemItem::FixedSpace);
  item->setWidth(w);
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  button->setFrame(platform::Rect(x, 0, w, kToolbarButtonHeight));
  button->setBackgroundImage(imageQmxNamed("QMXtoolbarBG.png"), platform::ControlState::Highlighted);
  setQmxTitle(*button, title);
  setQmxTitleColor(*button, platform::Color::whiteColor());
  button->addTarget(target, "OnToolbarMenuClick:", platform::ControlEvent::TouchUpInside);
  button->setShowsTouchWhenHighlighted(true);
  button->setTag(nMsgID);
  item->setCustomView(button);
  // The title is moved away here, so this must stay after the button has been given it.
  item->nsTitle_ = std::move(title);
  item->pDelegate_ = target;
  return item;
}

void qmxUIBarButtonItem::GetToolBarItemByArray(const std::vector<std::string>& array,
                                               const std::shared_ptr<platform::Object>& delegate,
                                               platform::Toolbar* toolbar) {
  if (!toolbar || !g_pSystermConfig || array.empty()) return;
  const size_t used = std::min(array.size(), static_cast<size_t>(kMaxToolbarItems));
  // A row has at least three slots, so the code built below is never 0, which would ask for the
  // company name item. The cap of 15 matters as well: 16 slots would spill out of the four count
  // bits and be read as 0, meaning 7.
  const int n = std::max(static_cast<int>(used), 3);
  const int width = static_cast<int>(toolbar->frame().width());
  std::vector<std::shared_ptr<platform::BarButtonItem>> items;
  for (size_t i = 0; i < used; ++i) {
    const std::optional<CommandButton> entry = parseCommandButton(array[i]);
    if (!entry) continue;
    // The slot follows the entry's place in the array, not the number of items made, so a
    // malformed entry leaves a gap instead of shifting later buttons.
    int slot = static_cast<int>(i) + 1;
    // Two entries take slots 1 and 3, a single one takes slot 3 (code 3 * 16 + 3 = 51).
    if (used < 3 && i == used - 1) slot = n;
    items.push_back(initWithTitle(entry->title, n * 16 + slot, delegate, entry->command, width));
  }
  // Runs even when no entry parsed, which empties the toolbar; the early return above leaves its
  // items alone.
  toolbar->setItems(std::move(items));
}

void qmxUIBarButtonItem::GetToolBarItemByKey(std::string_view key, const std::shared_ptr<platform::Object>& delegate,
                                             platform::Toolbar* toolbar) {
  if (!toolbar || !g_pSystermConfig) return;
  const std::string name = key.empty() ? std::string("QMXToolbarDefault") : std::string(key);
  const std::optional<platform::Dictionary>& settings = g_pSystermConfig->pDict();
  if (!settings) return;
  const platform::Value* value = settings->find(name);
  const platform::Array* array = value ? value->asArray() : nullptr;
  // A missing setting, one that is not an array and an empty array all leave the toolbar's present
  // items in place.
  if (!array || array->empty()) return;
  GetToolBarItemByArray(qmxCommandButtonStrings(*array), delegate, toolbar);
}

void qmxUIBarButtonItem::ToolBarItemLayout(platform::Toolbar* toolbar) {
  if (!toolbar || toolbar->items().empty()) return;
  // Counts the items the toolbar holds now, not the slots they were made for, so gaps left by
  // skipped entries close up.
  const int n = static_cast<int>(toolbar->items().size());
  const int w = slotWidth(n);
  const int barWidth = static_cast<int>(toolbar->frame().width());
  const int total = barWidth > 0 ? barWidth : screenWidth();
  for (int k = 0; k < n; ++k) {
    const auto& item = toolbar->items()[k];
    item->setWidth(w);
    if (item->customView())
      item->customView()->setFrame(platform::Rect(slotX(total, n, k), 0, w, kToolbarButtonHeight));
  }
  toolbar->setNeedsLayout();
}

std::vector<std::string> qmxUIBarButtonItem::GetValidButton(const std::vector<std::string>& array) {
  std::vector<std::string> valid;
  for (const std::string& entry : array) {
    if (entry.empty() || platform::hasPrefixIgnoringCase(entry, kHomeEntry)) continue;
    valid.push_back(entry);
  }
  return valid;
}

void qmxUIBarButtonItem::getTradeBottomItemByArray_height_width(const std::vector<std::string>& array,
                                                                const std::shared_ptr<platform::Object>& target,
                                                                const std::string& action, platform::View* view,
                                                                double height, double width) {
  if (!view) return;
  const std::vector<std::string> list = GetValidButton(array);
  qmxBaseViewUIView* keeper = rowKeeper(view);
  // Comes before the empty check, so an empty list still clears the old row of a view that keeps
  // rows.
  if (keeper) keeper->removeAllToolBar();
  if (list.empty()) return;
  if (height < 0) height = kTradeRowDefaultHeight;
  const double top = view->frame().height() - height;
  // Whole points per button: three entries over 320 get 106 each, with 2 left over at the right.
  // The division counts malformed entries too; they make no button and do not advance x, so their
  // share stays blank at the right end.
  const double bw = std::max(std::trunc(width / static_cast<double>(list.size())), 0.0);
  double x = 0;
  for (const std::string& text : list) {
    const std::optional<CommandButton> entry = parseCommandButton(text);
    if (!entry) continue;
    auto button = makeRowButton(*entry, target, action, 18, false);
    setQmxBackgroundImage(*button,
                          imageQmxNamed(entry->background.empty() ? std::string("QMXTabButtonBg.png") : entry->background));
    // The frame must be set before addIcon, which places the icon from the button's bounds.
    button->setFrame(platform::Rect(x, top, bw, height));
    if (!entry->icon.empty()) addIcon(*button, entry->icon);
    if (keeper) keeper->addToolBar(button);
    view->addSubview(button);
    x += bw;
  }
}

void qmxUIBarButtonItem::getTradeBottomItemByArray(const std::vector<std::string>& array,
                                                   const std::shared_ptr<platform::Object>& target,
                                                   const std::string& action, platform::View* view, double height) {
  if (!view) return;
  getTradeBottomItemByArray_height_width(array, target, action, view, height, view->frame().width());
}

void qmxUIBarButtonItem::getTradeBottomItemByArray_BtnImage_btnSelImage(
    const std::vector<std::string>& array, const std::shared_ptr<platform::Object>& target, const std::string& action,
    platform::View* view, const std::shared_ptr<const platform::Image>& btnImage,
    const std::shared_ptr<const platform::Image>& btnSelImage) {
  (void)btnImage;
  (void)btnSelImage;
  if (!view) return;
  const std::vector<std::string> list = GetValidButton(array);
  // A view that keeps its rows drops them; on any other view the buttons live in the strip,
  // so replacing the strip (found by its tag) clears the previous row as well.
  qmxBaseViewUIView* keeper = rowKeeper(view);
  if (keeper) keeper->removeAllToolBar();
  // The loop runs over a local list, so removing the strip does not disturb it. Stopping at the
  // first match is enough, since each call removes the earlier strip before adding its own.
  const std::vector<std::shared_ptr<platform::View>> subviews = view->subviews();
  for (const auto& sub : subviews)
    if (sub->tag() == kStripTag) {
      sub->removeFromSuperview();
      break;
    }

  const double viewWidth = view->frame().width();
  const double stripTop = view->frame().height() - kStripHeight;
  auto strip = platform::View::create<platform::View>(platform::Rect(0, stripTop, viewWidth, kStripHeight));
  strip->setTag(kStripTag);
  strip->setBackgroundColor(qmxThemeJYToolbarBgColor());
  // Added before the buttons so that those put directly on the view lie above it. An empty list
  // still leaves the bare strip.
  view->addSubview(strip);
  if (list.empty()) return;

  const double n = static_cast<double>(list.size());
  // One margin before each button and one after the last: four entries over 320 give trunc((320 -
  // 30) / 4) = 72, at x 6, 84, 162 and 240.
  const double bw = std::max(std::trunc((viewWidth - kStripMargin * (n + 1)) / n), 0.0);
  int k = 0;
  for (const std::string& text : list) {
    const std::optional<CommandButton> entry = parseCommandButton(text);
    if (!entry) continue;
    auto button = makeRowButton(*entry, target, action, 15, true);
    const double x = kStripMargin + k * (bw + kStripMargin);
    // Buttons of a view that keeps rows sit on the view itself, hence the added stripTop;
    // otherwise they use the strip's own coordinates and go away with it. Both leave 3 points
    // above and below within the 44.
    if (keeper) {
      button->setFrame(platform::Rect(x, stripTop + 3, bw, 38));
      keeper->addToolBar(button);
      view->addSubview(button);
    } else {
      button->setFrame(platform::Rect(x, 3, bw, 38));
      strip->addSubview(button);
    }
    // Counts buttons made, not entries, so a malformed entry leaves its room at the right end, not
    // a hole in the row.
    ++k;
  }
}

// Leaving out the height argument is what selects the strip form; the overload that takes a height
// makes the plain row.
void qmxUIBarButtonItem::getTradeBottomItemByArray(const std::vector<std::string>& array,
                                                   const std::shared_ptr<platform::Object>& target,
                                                   const std::string& action, platform::View* view) {
  getTradeBottomItemByArray_BtnImage_btnSelImage(array, target, action, view, nullptr, nullptr);
}
