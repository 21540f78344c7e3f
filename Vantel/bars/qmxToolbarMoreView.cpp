/*
 * Shows item strings split by "|" as a grid (show type 0) or a table (show type 1), slides the
 * menu in, and closes it after a choice or a tap outside it. setFrame works out the menu rectangle
 * from the position bits, row count and offset, then passes it to setFrame_Grid or setFrame_List,
 * which build their view the first time and reuse it afterwards. Nothing is built while the item
 * list is empty. Choices from both views reach the delegate through notifyClick, and all closing
 * goes through hideMoreBar, where bClosing_ lets only the first call act.
 */
#include "Vantel/bars/qmxToolbarMoreView.h"

#include <algorithm>
#include <cmath>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Environment.h"

using platform::Color;
using platform::Rect;

namespace {

// One value shared by all panels. As a function-local static it is constructed at first use, so it
// is ready even for a call made during static initialisation.
std::optional<std::string>& sixRowMainTitle() {
  static std::optional<std::string> title;
  return title;
}

// Used for list rows while nFontSize_ is below 1.
constexpr double kListFontSize = 17;
constexpr double kTitleFontSize = 11;
// How much darker the odd rows of the list are, in 1/255 of each colour component.
constexpr double kOddRowDarker = 5;

}  // namespace

// An empty optional turns the extra row off. Panels already laid out follow the new value at their
// next setFrame.
void qmxToolbarMoreView::setSixRowMainTitle(std::optional<std::string> mainTitle) {
  sixRowMainTitle() = std::move(mainTitle);
}

// The type is stored after init has run. With a type other than 0 or 1, setFrame still places the
// title strip but builds no menu.
std::shared_ptr<qmxToolbarMoreView> qmxToolbarMoreView::initWithShowType(int64_t type) {
  auto view = View::create<qmxToolbarMoreView>();
  view->nShowType_ = type;
  return view;
}

std::shared_ptr<qmxToolbarMoreView> qmxToolbarMoreView::initWithFrame(const Rect& frame) {
  return View::create<qmxToolbarMoreView>(frame);
}

// The colours are set before the base init, so a layout started from there would already find
// them.
void qmxToolbarMoreView::init(const Rect& frame) {
  clText_ = colorWithRGBULong(0xC6C6C6);
  clSeporater_ = colorWithRGBULong(0x373737);
  QMXUIBaseView::init(frame);
}

// Limits the height of the menu, not its content: the table is still given every item and scrolls
// to those that do not fit. The extra row needs both titles to be set and equal, so two unset
// titles do not count as a match.
int64_t qmxToolbarMoreView::listRows() const {
  const auto mainTitle = QMXCSystermConfig::valueOf(&QMXCSystermConfig::strMainTitle);
  const bool six = sixRowMainTitle() && mainTitle && *mainTitle == *sixRowMainTitle();
  return std::min<int64_t>(static_cast<int64_t>(ayGrid_.size()), six ? kMaxListRows + 1 : kMaxListRows);
}

void qmxToolbarMoreView::setFrame(const Rect& f) {
  if (f.isNull() || f.isEmpty()) return;
  QMXUIBaseView::setFrame(f);
  if (ayGrid_.empty()) return;
  const Rect b = bounds();
  const double W = b.width();
  const double H = b.height();

  // A height of 10 or less counts as unset. The default is written back to the field because the
  // grid's cells and the table's rows read the same value later, and must match the height
  // computed here.
  if (fCellHeight_ <= 10) fCellHeight_ = kDefaultCellHeight;
  const bool grid = nShowType_ == 0;
  if (grid) {
    if (nColCount_ < 1) nColCount_ = 3;
    // Rounds up so that a part-filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3
    // rows.
    if (nRowCount_ < 1)
      nRowCount_ = (static_cast<int64_t>(ayGrid_.size()) + nColCount_ - 1) / nColCount_;
  }
  // One row count for the place and the height, so a list anchored to the bottom never
  // reaches past the panel.
  const double rows = static_cast<double>(grid ? nRowCount_ : listRows());
  // A menu without a width of its own is as wide as the panel, also when it is anchored
  // to the right.
  const double width = fMenuWidth_ > 0 ? fMenuWidth_ : W;

  // The title strip comes on top of the rows the menu is sized for, never out of them, so
  // every row stays in sight; a menu held to the bottom grows upward by it.
  const double strip = nsTitle_ && !nsTitle_->empty() ? kTitleHeight : 0;
  // The grid's room under its last row comes on top of the rows too, for the same reason.
  const double under = grid ? qmxUINineGridView::kMoreViewBottomMargin : 0;
  // The bits are tested in a fixed order, so right wins over left when both are set. For a bottom
  // list with H 600, 3 rows of 50, a strip of 20 and an offset of 49, y is 600 - 150 - 20 - 49 =
  // 381; the height is 170, so the menu ends at 551, 49 above the panel's bottom.
  Rect m = b;
  m.origin.x = 0;
  if (nPosition_ & kPositionBottom) m.origin.y = H - rows * fCellHeight_ - strip - under - szOffset_.height;
  if (nPosition_ & kPositionLeft) m.origin.x = 0;
  if (nPosition_ & kPositionRight) m.origin.x = W - width;
  if (nPosition_ & kPositionTop) {
    // With no positive height offset the menu starts at a fixed distance from the top, chosen by
    // system version; a positive offset takes the place of that distance.
    if (szOffset_.height <= 0)
      m.origin.y = platform::Environment::current().systemMajorVersion() >= 7 ? 65 : 45;
    else
      m.origin.y += szOffset_.height;
  }
  if (szOffset_.width > 0) m.origin.x += szOffset_.width;
  m.size.height = rows * fCellHeight_ + strip + under;
  m.size.width = width;

  if (strip > 0) {
    const Rect t(m.minX(), m.minY(), m.width(), strip);
    if (!labelTitle_) {
      labelTitle_ = View::create<platform::Label>(t);
      labelTitle_->setFont(platform::Font::named(g_nsFontName.get(), kTitleFontSize));
      labelTitle_->setAdjustsFontSizeToFitWidth(true);
      labelTitle_->setTextAlignment(platform::TextAlignment::Center);
      addSubview(labelTitle_);
    } else {
      labelTitle_->setFrame(t);
    }
    // Colours and text are applied at every layout, not just on creation, so a reused label
    // follows a new theme or title.
    labelTitle_->setBackgroundColor(qmxThemeBackgroundColorSection());
    labelTitle_->setTextColor(clText_);
    labelTitle_->setText(*nsTitle_);
    labelTitle_->setHidden(false);
    setBackgroundColor(Color::white(0, 0.3));
  } else if (labelTitle_) {
    labelTitle_->setHidden(true);
  }
  // The strip has its place now, so the rectangle shrinks to what lies below it and the grid or
  // table starts under the title.
  m.origin.y += strip;
  m.size.height -= strip;

  if (nShowType_ == 0)
    setFrame_Grid(m);
  else if (nShowType_ == 1)
    setFrame_List(m);
}

// Grows the view from zero height, downward from the menu's top edge or upward from its bottom
// edge. The animation blocks capture the arguments by reference, so they must run before animate
// returns.
void qmxToolbarMoreView::animateIn(const std::shared_ptr<platform::View>& view, const Rect& menu, bool fromTop) {
  if (fromTop) {
    view->setFrame(Rect(menu.minX(), menu.minY(), menu.width(), 0));
    addSubview(view);
    platform::Animation::animate(kAnimationDuration, [&] { view->setFrame(menu); });
    return;
  }
  view->setFrame(Rect(menu.minX(), menu.minY() + std::trunc(menu.height()), menu.width(), 0));
  platform::Animation::animate(kDefaultAnimationDuration, [&] {
    view->setFrame(menu);
    addSubview(view);
  });
}

void qmxToolbarMoreView::setFrame_Grid(const Rect& menu) {
  // A grid that already exists takes only the colours and the new frame; items, cell size and
  // counts are handed over once, when it is made below.
  if (pNineGridView_) {
    pNineGridView_->setBgColor(bgColor_);
    pNineGridView_->setBackgroundColor(bgColor_);
    pNineGridView_->setFrame(menu);
    return;
  }
  auto grid = View::create<qmxUINineGridView>();
  grid->setClText(Color::black());
  // Opaque: the page under the panel must not show through the functions.
  grid->setAlpha(1);
  if (bgColor_) {
    grid->setBgColor(bgColor_);
    grid->setBackgroundColor(bgColor_);
  }
  grid->setBIsMoreView(true);
  // The delegate, sizes and items are all set before animateIn gives the grid its first menu
  // frame.
  grid->setQmxdelegate(std::static_pointer_cast<qmxToolbarMoreView>(sharedView()));
  grid->setFCellSize(fCellHeight_);
  grid->setRowCount(nRowCount_);
  grid->setColCount(nColCount_);
  grid->setAyCellDataAll(ayGrid_);
  grid->setAyCellData(ayGrid_);
  pNineGridView_ = grid;
  // The grid drops downward only when top is the sole bit set; top combined with another bit makes
  // it grow from its bottom edge.
  animateIn(grid, menu, nPosition_ == kPositionTop);
}

void qmxToolbarMoreView::setFrame_List(const Rect& menu) {
  if (pTableView_) {
    pTableView_->setFrame(menu);
  } else {
    auto table = platform::TableView::tableView(Rect());
    auto self = std::static_pointer_cast<qmxToolbarMoreView>(sharedView());
    // The panel owns the table, so the table gets weak pointers back; strong ones would form a
    // cycle and keep both alive.
    table->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    table->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    table->setAlpha(1);
    table->setBackgroundColor(bgColor_);
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
    table->setSeparatorColor(clSeporater_);
    pTableView_ = table;
    animateIn(table, menu, (nPosition_ & kPositionTop) != 0);
  }
  // Applied at every layout, so a border chosen after the table was made appears at the next
  // setFrame.
  if (fBorderWidth_ > 0) {
    pTableView_->layer().setBorderWidth(fBorderWidth_);
    pTableView_->layer().setBorderColor(clBorderColor_);
  }
}

int64_t qmxToolbarMoreView::tableView_numberOfRowsInSection(platform::TableView& tableView, int64_t section) {
  (void)tableView;
  (void)section;
  return static_cast<int64_t>(ayGrid_.size());
}

std::optional<double> qmxToolbarMoreView::tableView_heightForRowAtIndexPath(platform::TableView& tableView,
                                                                             const platform::IndexPath& indexPath) {
  (void)tableView;
  (void)indexPath;
  // The same height sizes the menu in setFrame, so the rows counted there fit exactly.
  return fCellHeight_;
}

std::shared_ptr<platform::TableViewCell> qmxToolbarMoreView::tableView_cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kRowIdentifier);
  if (!cell) {
    cell = platform::TableViewCell::cell(platform::TableViewCellStyle::Default, kRowIdentifier);
    cell->setBackgroundColor(bgColor_);
    // A view of its own for every row: a view can lie in one row only.
    auto selected = View::create();
    selected->setBackgroundColor(colorWithRGBULong(kSelectedRowColour));
    cell->setSelectedBackgroundView(selected);
  }
  const int64_t row = indexPath.row;
  // A row outside the list reads as an empty item and gives a blank cell instead of an access past
  // the end.
  const std::string item =
      row >= 0 && row < static_cast<int64_t>(ayGrid_.size()) ? ayGrid_[static_cast<size_t>(row)] : std::string();
  const std::vector<std::string> fields = platform::split(item, "|");
  const auto& label = cell->textLabel();
  // The second field is the row's text: "a|News|12" shows "News". An item without a "|" has no
  // such field and leaves the row blank.
  if (fields.size() >= 2) {
    label->setText(fields[1]);
    label->setTextColor(clText_);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(platform::Font::named(g_nsFontName.get(),
                                         nFontSize_ < 1 ? kListFontSize : static_cast<double>(nFontSize_)));
  } else {
    // A reused row shows nothing of the item it showed before.
    label->setText("");
  }

  // Set on every call because a reused cell may come from a row of the other parity.
  if (row % 2 == 0) {
    cell->setBackgroundColor(bgColor_);
  } else if (!bgColor_) {
    cell->setBackgroundColor(Color::rgba(0, 0, 0, 0));
  } else {
    double r = 0, g = 0, bl = 0, a = 0;
    // Components are fractions, so the step is taken on the 0 to 255 scale and divided back: 40
    // becomes 35, while 3 becomes 0. Alpha is kept as it is.
    if (getQmxRed(*bgColor_, &r, &g, &bl, &a)) {
      // Held at 0: a component darker than the step would wrap round to a bright colour.
      const auto darker = [](double c) { return std::max(0.0, c * 255 - kOddRowDarker) / 255; };
      cell->setBackgroundColor(Color::rgba(darker(r), darker(g), darker(bl), a));
    } else {
      // A pattern has no components to darken.
      cell->setBackgroundColor(bgColor_);
    }
  }
  return cell;
}

void qmxToolbarMoreView::notifyClick(const std::shared_ptr<qmxUINineGridView>& gridView,
                                     const std::shared_ptr<qmxNineCellData>& data) {
  // The delegate is looked up at each click, and one that does not implement the grid's delegate
  // interface is passed over silently.
  if (auto delegate = std::dynamic_pointer_cast<qmxNineGridViewDelegate>(pDelegate()))
    delegate->qmxNineGridView_clickCellData(gridView, data);
}

void qmxToolbarMoreView::tableView_didSelectRowAtIndexPath(platform::TableView& tableView,
                                                           const platform::IndexPath& indexPath) {
  (void)tableView;
  if (bClosing_) return;
  const int64_t row = indexPath.row;
  if (row < 0 || row >= static_cast<int64_t>(ayGrid_.size())) return;
  // The delegate may take the panel off the screen; it stays alive until it has closed.
  const auto self = sharedView();
  const std::string item = ayGrid_[static_cast<size_t>(row)];
  const std::vector<std::string> fields = platform::split(item, "|");
  // "a|News|12" sends command 12 with the text "News" and the whole item as its parameter. An item
  // with fewer than three fields sends nothing, but the tap still closes the panel.
  if (fields.size() >= 3 && std::dynamic_pointer_cast<qmxNineGridViewDelegate>(pDelegate())) {
    auto data = qmxNineCellData::init();
    data->setCmdid(platform::intValue(fields[2]));
    data->setText(fields[1]);
    data->setCmdparam(item);
    // No grid took part in this choice, so the delegate receives a null grid view.
    notifyClick(nullptr, data);
  }
  hideMoreBar();
}

void qmxToolbarMoreView::qmxNineGridView_clickCellData(const std::shared_ptr<qmxUINineGridView>& gridView,
                                                       const std::shared_ptr<qmxNineCellData>& cellData) {
  if (bClosing_) return;
  const auto self = sharedView();
  // Closing starts first here, unlike in the list, so bClosing_ is already set when the delegate
  // hears of the click. The pointer held above keeps the panel alive for the call that follows.
  hideMoreBar();
  notifyClick(gridView, cellData);
}

void qmxToolbarMoreView::hideMoreBar() {
  if (bClosing_) return;
  // Set before the animation and the notification, so an observer or delegate that calls back into
  // this method returns at once.
  bClosing_ = true;
  std::shared_ptr<platform::View> target;
  if (nShowType_ == 1)
    target = pTableView_;
  else
    target = pNineGridView_;
  std::weak_ptr<qmxToolbarMoreView> weak = std::static_pointer_cast<qmxToolbarMoreView>(sharedView());
  platform::Animation::animate(
      kAnimationDuration,
      [&] {
        // A panel closed before its menu was built has nothing to fold, but its removal and the
        // notification still go ahead.
        if (!target) return;
        Rect f = target->frame();
        // A menu at the bottom folds down to its lower edge: y 400 with height 150 ends at y 550
        // with height 0. Others fold up to their top edge.
        if (nPosition_ & kPositionBottom) f.origin.y += std::trunc(f.height());
        f.size.height = 0;
        target->setFrame(f);
      },
      [weak](bool) {
        // The completion may run after the panel's owner has let go of it, so it holds only a weak
        // pointer and then does nothing.
        if (auto self = weak.lock()) self->RemoveView();
      });
  // Posted as the closing starts, not from the completion, so observers need not wait for the
  // animation.
  platform::NotificationCenter::defaultCenter().post(kHiddenMoreView, this);
}

void qmxToolbarMoreView::RemoveView() { removeFromSuperview(); }

void qmxToolbarMoreView::touchesEnded(const platform::Touches& touches) {
  if (bClosing_ || touches.empty()) return;
  // Measured in the panel's own coordinates, the same ones the menu's frame uses. The title strip
  // lies outside that frame, so a touch there that reaches the panel closes it.
  const platform::Point p = touches.front().locationIn(this);
  if (nShowType_ == 0 && pNineGridView_ && pNineGridView_->frame().contains(p)) return;
  if (nShowType_ == 1 && pTableView_ && pTableView_->frame().contains(p)) return;
  hideMoreBar();
}
