/*
 * Builds, places and draws a sheet of buttons and passes its presses and closing on to a weakly
 * held delegate. The show methods record the anchor and go through showAnchored() to present().
 * isPanel() decides the layout from that anchor, and placeOnScreen(), buttonRects() and drawRect()
 * all ask it, so frame, rows and drawing agree. The title's height depends on the width it wraps
 * to, so the width has to be settled before the rows are worked out.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Toolbar.h"

namespace platform {

namespace {

constexpr double kMargin = 8;
const Font kTitleFont = Font::systemFont(13);
const Font kButtonFont = Font::systemFont(19);

}  // namespace

// The order of adding fixes the indices: a destructive title, two others and a cancel title become
// 0, 1 and 2, and 3.
std::shared_ptr<ActionSheet> ActionSheet::withTitle(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                                                    std::string cancelButtonTitle, std::string destructiveButtonTitle,
                                                    const std::vector<std::string>& otherButtonTitles) {
  auto sheet = View::create<ActionSheet>();
  sheet->setTitle(std::move(title));
  sheet->delegate_ = std::move(delegate);
  if (!destructiveButtonTitle.empty())
    sheet->destructiveButtonIndex_ = sheet->addButtonWithTitle(std::move(destructiveButtonTitle));
  for (const std::string& t : otherButtonTitles) sheet->addButtonWithTitle(t);
  if (!cancelButtonTitle.empty()) sheet->setCancelButtonIndex(sheet->addButtonWithTitle(std::move(cancelButtonTitle)));
  return sheet;
}

int64_t ActionSheet::firstOtherButtonIndex() const {
  for (int64_t i = 0; i < numberOfButtons(); ++i)
    if (i != cancelButtonIndex() && i != destructiveButtonIndex_) return i;
  return -1;
}

// The fields are set before present(), because isPanel() and the layout built on it read them.
void ActionSheet::showAnchored(Anchor anchor, const std::shared_ptr<View>& view, const Rect& rect, bool animated) {
  anchor_ = anchor;
  shownIn_ = view;
  anchorRect_ = rect;
  animated_ = animated;
  present();
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
  anchorItem_.reset();
  showAnchored(Anchor::View, view, Rect::null(), true);
}

void ActionSheet::showFromToolbar(const std::shared_ptr<Toolbar>& toolbar) {
  anchorItem_.reset();
  showAnchored(Anchor::Toolbar, toolbar, toolbar ? toolbar->bounds() : Rect::null(), true);
}

void ActionSheet::showFromTabBar(const std::shared_ptr<TabBar>& tabBar) {
  anchorItem_.reset();
  showAnchored(Anchor::TabBar, tabBar, tabBar ? tabBar->bounds() : Rect::null(), true);
}

void ActionSheet::showFromRect(const Rect& rect, const std::shared_ptr<View>& view, bool animated) {
  anchorItem_.reset();
  showAnchored(Anchor::Rect, view, rect, animated);
}

void ActionSheet::showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated) {
  anchorItem_ = item;
  // An item without a view gives a null rectangle; isPanel() then answers false, so the sheet goes
  // along the bottom even on a tablet.
  std::shared_ptr<View> view = item ? item->view() : nullptr;
  showAnchored(Anchor::BarButtonItem, view, view ? view->bounds() : Rect::null(), animated);
}

// Worked out afresh at each call, so the layout falls back to the bottom sheet once the anchor's
// view is gone. placeOnScreen() relies on a true answer meaning that shownIn_ can be locked.
bool ActionSheet::isPanel() const {
  return Environment::current().isPad() && (anchor_ == Anchor::Rect || anchor_ == Anchor::BarButtonItem) &&
         !anchorRect_.isNull() && shownIn_.lock() != nullptr;
}

double ActionSheet::titleHeight() const {
  if (title().empty()) return 0;
  const double width = (isPanel() ? kPanelWidth : bounds().size.width) - 2 * kMargin;
  // The 24 is 12 above and 12 below the text; drawRect() takes it off again.
  return TextMeasurer::current()->sizeWrapped(title(), kTitleFont, width, LineBreakMode::WordWrap).height + 24;
}

void ActionSheet::placeOnScreen(const Rect& screen) {
  const double rows = static_cast<double>(numberOfButtons());
  if (isPanel()) {
    const auto view = shownIn_.lock();
    const Rect from = view->convertRectTo(anchorRect_, nullptr);
    setFrame(Rect(0, 0, kPanelWidth, 0));
    const double height = titleHeight() + rows * kRowHeight;
    // Below the rectangle when it fits there, else above it; kept on the screen.
    double y = from.maxY() + kMargin;
    // Three rows without a title are 132 high. On a screen ending at 1024, an anchor from 940 to
    // 980 gives 988 + 132 = 1120, so the panel moves up to 940 - 8 - 132 = 800.
    if (y + height > screen.maxY()) y = std::max(from.minY() - kMargin - height, screen.minY());
    const double x = std::clamp(from.midX() - kPanelWidth / 2, screen.minX(), screen.maxX() - kPanelWidth);
    setFrame(Rect(x, y, kPanelWidth, height));
    return;
  }
  const double width = screen.width() - 2 * kMargin;
  // Sets the width first, because titleHeight() wraps the title to bounds() in this layout.
  setFrame(Rect(0, 0, width, 0));
  const double cancelGap = cancelButtonIndex() >= 0 ? kMargin : 0;
  const double height = titleHeight() + rows * kRowHeight + cancelGap;
  setFrame(Rect(screen.minX() + kMargin, screen.maxY() - kMargin - height, width, height));
}

// Entry i belongs to button i, wherever it sits on the sheet. On a bottom sheet the cancel button
// is passed over and placed last: three buttons without a title, cancel at index 2, start at 0, 44
// and 96, the 96 being 88 plus the gap.
std::vector<Rect> ActionSheet::buttonRects() const {
  const double width = bounds().size.width;
  const bool panel = isPanel();
  double y = titleHeight();
  std::vector<Rect> rects(static_cast<size_t>(numberOfButtons()));
  for (int64_t i = 0; i < numberOfButtons(); ++i) {
    if (i == cancelButtonIndex() && !panel) continue;
    rects[static_cast<size_t>(i)] = Rect(0, y, width, kRowHeight);
    y += kRowHeight;
  }
  if (cancelButtonIndex() >= 0 && cancelButtonIndex() < numberOfButtons() && !panel)
    rects[static_cast<size_t>(cancelButtonIndex())] = Rect(0, y + kMargin, width, kRowHeight);
  return rects;
}

void ActionSheet::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const double width = bounds().size.width;
  const std::vector<Rect> rects = buttonRects();
  const bool apart = cancelButtonIndex() >= 0 && cancelButtonIndex() < numberOfButtons() && !isPanel();
  // The shared background ends one gap above the cancel button, so the space between the two stays
  // unpainted.
  const double groupBottom = apart ? rects[static_cast<size_t>(cancelButtonIndex())].minY() - kMargin
                                   : bounds().size.height;
  context.fillRect(Rect(0, 0, width, groupBottom), Color::white(0.97), 12);
  if (apart) context.fillRect(rects[static_cast<size_t>(cancelButtonIndex())], Color::whiteColor(), 12);
  TextStyle style;
  style.alignment = TextAlignment::Center;
  style.lineBreakMode = LineBreakMode::WordWrap;
  if (!title().empty()) {
    style.font = kTitleFont;
    style.color = Color::white(0.55);
    context.drawText(title(), Rect(kMargin, 12, width - 2 * kMargin, titleHeight() - 24), style);
  }
  style.font = kButtonFont;
  style.numberOfLines = 1;
  const double h = TextMeasurer::current()->lineHeight(kButtonFont);
  for (size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    const int64_t index = static_cast<int64_t>(i);
    if (r.isEmpty()) continue;
    // A row at the top edge gets no line, which is the first row when there is no title.
    if (index != cancelButtonIndex() && r.minY() > 0)
      context.drawLine({r.minX(), r.minY()}, {r.maxX(), r.minY()}, Color::white(0.8), 0.5);
    style.color = index == destructiveButtonIndex() ? Color::red() : Color(0, 0.48, 1);
    style.font = index == cancelButtonIndex() ? Font::boldSystemFont(19) : kButtonFont;
    context.drawText(buttonTitleAtIndex(index), Rect(r.minX() + 4, r.midY() - h / 2, r.width() - 8, h), style);
  }
}

// lock() keeps the delegate alive for the call and gives null once it is gone; the press is then
// simply not reported.
void ActionSheet::didClickButton(int64_t index) {
  if (auto d = delegate_.lock()) d->actionSheetClickedButtonAtIndex(*this, index);
}

void ActionSheet::willDismiss(int64_t index) {
  if (auto d = delegate_.lock()) d->actionSheetWillDismissWithButtonIndex(*this, index);
}

void ActionSheet::didDismiss(int64_t index) {
  if (auto d = delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() {
  return visibleOfKind<ActionSheet>();
}

}  // namespace platform
