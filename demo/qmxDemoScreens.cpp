/*
 * Builds the demo's pages above one tab bar and keeps them in step with the quotes list, the order
 * form and the skin. buildAll() makes the bar first, since the profile it loads decides which
 * pages exist, and showPage() then unhides one of them. Quote windows run from requestWindow()
 * through showWindow() to feedGrid(), and a picked stock goes from the grid to the title bar and
 * the order form. A change of skin throws the views away and builds them again from the kept
 * state: the window's cells, the current stock, the shown page and the web view.
 */
#include "demo/qmxDemoScreens.h"

#include <algorithm>
#include <utility>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"
#include "Vantel/bars/QMXUIToolBarView.h"
#include "Vantel/bars/qmxToolbarMoreView.h"
#include "Vantel/bars/qmxUITradeToolBarView.h"
#include "Vantel/forms/qmxUIButton.h"
#include "Vantel/forms/qmxUIVCBaseView.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxAfxMessageBox.h"
#include "Vantel/foundation/qmxHTTPWebView.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxTableGrid/QMXUIReportGridView.h"
#include "Vantel/widgets/QMXToggleSwitch.h"
#include "Vantel/widgets/qmxNineCellData.h"
#include "Vantel/widgets/qmxUINineGridView.h"
#include "demo/qmxDemoScreensOrder.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/core/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::View;

bool pad() { return platform::Environment::current().isPad(); }
// Any skin number below 1 counts as black; the switch and the menu command here set 0 or 1.
bool blackSkin() { return g_nSkinType.load() < 1; }
Color textColour() { return blackSkin() ? Color::whiteColor() : colorWithRGBULong(0x222222); }

// One stock of the list as the quotes server sends it: the cells of its line of the
// stock file, in the file's order (qmxDemoStocks.txt).
struct Quote {
  std::string code;
  std::string name;
  std::string newPrice;
  std::string upDown;
  std::string upRate;
  std::string volume;
  std::string amount;
};

// Picks the cells the screens use and leaves out 2, 6 and 7. A line that is too short gives empty
// texts instead of reading past its end.
Quote quoteOf(const std::vector<std::string>& cells) {
  const auto at = [&](size_t i) { return i < cells.size() ? cells[i] : std::string(); };
  return Quote{at(0), at(1), at(3), at(4), at(5), at(8), at(9)};
}

// std::stod reads a leading number, so "1.5%" gives 1.5. Text without one, or a value out of
// range, throws and counts as 0.
double number(const std::string& text) {
  try {
    return text.empty() ? 0 : std::stod(text);
  } catch (...) {
    return 0;
  }
}

// Yuan as a screen shows them: in 万 or 亿.
std::string money(const std::string& yuan) {
  // "123456789" becomes "1.23亿" and "45678" becomes "5万". Below 10,000 the server's text is
  // returned unchanged, which also covers empty and negative amounts.
  const double v = number(yuan);
  if (v >= 1e8) return platform::format("%.2f亿", {v / 1e8});
  if (v >= 1e4) return platform::format("%.0f万", {v / 1e4});
  return yuan;
}

// A change that could not be read arrives here as 0 and gets the balance colour.
Color riseFallColor(double change) {
  if (change > 0) return qmxThemeHQUpColor();
  if (change < 0) return qmxThemeHQDownColor();
  return qmxThemeHQBalanceColor();
}

std::shared_ptr<QMXGridData> cell(const std::string& text, const Color& color) {
  auto c = std::make_shared<QMXGridData>();
  c->setText(text);
  c->setTextColor(color);
  return c;
}

// The titles stand in the same order as the cells of quoteRow(); a column added to one must be
// added to the other.
std::shared_ptr<const QMXUIReportGridView::Titles> quoteTitles() {
  static const char* const texts[] = {"名称", "最新", "涨幅", "涨跌", "总手", "总额", "代码"};
  auto row = std::make_shared<QMXUIReportGridView::Titles>();
  for (const char* text : texts) {
    auto t = std::make_shared<QMXGridDataTitle>();
    t->setText(text);
    t->setTagValue();
    row->push_back(t);
  }
  return row;
}

std::shared_ptr<QMXGridDataRow> quoteRow(const Quote& q) {
  // The sign of the change colours the price, the rate and the change alike, so the three cells
  // cannot disagree.
  const Color c = riseFallColor(number(q.upDown));
  return std::make_shared<QMXGridDataRow>(QMXGridDataRow{
      cell(q.name, qmxThemeTextColorLabel()), cell(q.newPrice, c), cell(q.upRate + "%", c), cell(q.upDown, c),
      cell(q.volume, qmxThemeTextColorLabel()), cell(money(q.amount), qmxThemeTextColorLabel()),
      cell(q.code, Color::gray())});
}

std::shared_ptr<platform::Label> label(const std::string& text, const Rect& frame, double size, const Color& colour,
                                       platform::TextAlignment alignment = platform::TextAlignment::Left,
                                       bool bold = false) {
  auto l = View::create<platform::Label>(frame);
  l->setText(text);
  l->setFont(platform::Font::named(bold ? g_nsFontNameBold.get() : g_nsFontName.get(), size));
  l->setTextColor(colour);
  l->setTextAlignment(alignment);
  return l;
}

// The market prefix the title bar shows before a stock's name.
std::string marketName(const std::string& code, const std::string& name) {
  // Goes by the first digit alone: "600000" gets "SH.", and every other start, such as "000001" or
  // "300001", gets "SZ.".
  return (code.starts_with("6") ? "SH." : "SZ.") + name;
}

std::string today() {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

}  // namespace

std::shared_ptr<qmxDemoScreens> qmxDemoScreens::build(const std::string& newsUrl) {
  const platform::Environment& env = platform::Environment::current();
  auto window = View::create<platform::Window>();
  window->setBackgroundColor(qmxThemeBackgroundColor());
  // The screens run under the status bar, whose room the title bars keep free.
  auto screens = View::create<qmxDemoScreens>(env.screenBounds());
  // Set before buildAll(), which colours the window and may show the news page, whose address is
  // newsUrl_.
  screens->window_ = window;
  screens->newsUrl_ = newsUrl;
  window->addSubview(screens);
  window->makeKeyAndVisible();
  screens->buildStatusBar();
  screens->buildAll();
  return screens;
}

// Both clients may still have a request out, so they are cancelled here. The methods that init()
// registered are filed under this object's id and are dropped with it.
qmxDemoScreens::~qmxDemoScreens() {
  if (quoteList_) quoteList_->cancel();
  if (order_) order_->cancel();
  platform::MethodRegistry::shared().forgetObject(objectId());
}

void qmxDemoScreens::init(const Rect& frame) {
  QMXUIBaseView::init(frame);
  // The title bar's arrows call their owner by method name.
  auto& registry = platform::MethodRegistry::shared();
  const std::pair<const char*, bool> steps[] = {{"OnBtnPreStock:", false}, {"OnBtnNextStock:", true}};
  for (const auto& [name, next] : steps) {
    const bool forward = next;
    registry.addMethod(*this, name, [forward](platform::Object& self, const std::any&, const std::any&) {
      // The cast relies on the method being registered on this object alone, so `self` is a
      // qmxDemoScreens.
      static_cast<qmxDemoScreens&>(self).stepStock(forward);
      return std::any();
    });
  }
}

std::vector<std::shared_ptr<platform::Window>> qmxDemoScreens::visibleWindows() {
  return platform::Application::shared()->visibleWindows();
}

// One line of text with the profile's pages in bar order, each name followed by its role here.
// Page ids without a builder of their own are listed as plain pages.
std::string qmxDemoScreens::pageNames() {
  std::string names;
  if (!g_pQMXTabBarProfile) return "(no profile)";
  for (const auto& page : g_pQMXTabBarProfile->ayTabBarItem()) {
    const char* role = "plain page";
    switch (page->nPageID()) {
      case kHomePage: role = "home"; break;
      case kQuotesPage: role = "quotes"; break;
      case kTradePage: role = "trade"; break;
      case kNewsPage: role = "news"; break;
      case kMorePage: role = "more panel"; break;
      default: break;
    }
    if (!names.empty()) names += ", ";
    names += page->nsPageName() + " " + role;
  }
  return names.empty() ? "(no pages)" : names;
}

// Counted from the top of the page, so it includes the room under the status bar. Every page
// starts its content at this height.
double qmxDemoScreens::titleHeight() const { return 64; }

void qmxDemoScreens::buildStatusBar() {
  const platform::Environment& env = platform::Environment::current();
  const Rect frame = env.statusBarFrame();
  // A window of its own at status bar level stays above the pages and outlives a change of skin,
  // which only recolours it.
  statusBar_ = View::create<platform::Window>(frame);
  statusBar_->setWindowLevel(platform::kWindowLevelStatusBar);
  statusBar_->setBackgroundColor(qmxThemeBackgroundColorTitle());
  const double w = frame.width();
  statusBar_->addSubview(label("QMX 4G", Rect(6, 2, 100, 16), 12, Color::whiteColor()));
  statusBar_->addSubview(
      label("9:41", Rect(w / 2 - 40, 2, 80, 16), 12, Color::whiteColor(), platform::TextAlignment::Center, true));
  statusBar_->addSubview(
      label("100%", Rect(w - 106, 2, 100, 16), 12, Color::whiteColor(), platform::TextAlignment::Right));
  statusBar_->setHidden(false);
}

// -1 when there is no profile; callers take any negative position as a page that is not in the
// bar.
int qmxDemoScreens::pagePosition(uint32_t pageId) const {
  return g_pQMXTabBarProfile ? g_pQMXTabBarProfile->GetTabItemIndexByID(pageId) : -1;
}

// Runs at the start and again after each change of skin. It expects the earlier views to be out of
// the tree already, and it uses shownPage_ to find the page to return to.
void qmxDemoScreens::buildAll() {
  const Rect b = bounds();
  setBackgroundColor(qmxThemeBackgroundColor());
  if (window_) window_->setBackgroundColor(qmxThemeBackgroundColor());
  const int configured = QMXCSystermConfig::valueOf(&QMXCSystermConfig::nToolBarHeight);
  // A tablet has a fixed height. On a phone a configured height above 0 wins, and 49 stands in
  // when it is zero or negative.
  const double barHeight = pad() ? 56 : (configured > 0 ? configured : 49);
  pageArea_ = View::create(Rect(0, 0, b.width(), b.height() - barHeight));
  pageArea_->setBackgroundColor(qmxThemeBackgroundColor());
  addSubview(pageArea_);

  // The bar makes the shared profile of the skin in force and selects the configured page.
  pageBar_ = View::create<QMXUIToolBarView>();
  pageBar_->setPDelegate(sharedAs<platform::Object>());
  addSubview(pageBar_);
  pageBar_->setFrame(Rect(0, b.height() - barHeight, b.width(), barHeight));
  // A tablet's bar shows the logo at its head: the pages start after it.
  const auto logo = pad() ? imageQmxNamed("QMXLogo.png") : nullptr;
  // Only a profile without a head margin gets one: a logo 100 wide gives 120. The frame is set
  // once more because the first setFrame() ran before the margin was known.
  if (logo && g_pQMXTabBarProfile && g_pQMXTabBarProfile->nMarginHead() == 0) {
    g_pQMXTabBarProfile->setNMarginHead(static_cast<int>(logo->size().width) + 20);
    pageBar_->setFrame(pageBar_->frame());
  }

  pages_.clear();
  if (g_pQMXTabBarProfile) {
    for (const auto& page : g_pQMXTabBarProfile->ayTabBarItem()) {
      switch (page->nPageID()) {
        case kHomePage: buildHome(); break;
        case kQuotesPage: buildQuotes(); break;
        case kTradePage: buildTrade(); break;
        case kNewsPage: buildNews(); break;
        // Has no page view: didSelectMoreView() opens a panel over the page that is shown.
        case kMorePage: break;
        // A page the demo has no builder for still gets a title with its name, so its place in the
        // bar leads somewhere.
        default: {
          auto plain = makePage();
          auto title = QMXUIBaseTitleViewOld::initWithFrame(Rect(), pad() ? 0x1000 : 0);
          title->setTitle(page->nsPageName());
          plain->addSubview(title);
          title->setFrame(Rect(0, 0, b.width(), titleHeight()));
          pages_.emplace_back(page->nPageID(), plain);
        }
      }
    }
  }
  const auto start = g_pQMXTabBarProfile ? g_pQMXTabBarProfile->pageAt(pageBar_->nSelected()) : nullptr;
  // After a change of skin the page shown before it comes back; on the first run shownPage_ is 0
  // and the bar's own selection decides.
  const uint32_t shown = shownPage_ != 0 ? shownPage_ : (start ? start->nPageID() : 0);
  // Cleared because showPage() returns at once for the page already shown, while the new views all
  // start hidden.
  shownPage_ = 0;
  if (shown != 0) {
    showPage(shown);
    const int position = pagePosition(shown);
    // Brings the bar to the same page when its selection differs. Should the bar report the page
    // back, showPage() finds it already shown and does nothing.
    if (position >= 0 && position != pageBar_->nSelected()) pageBar_->OnDealToolBarAtIndex(position, nullptr);
  }
}

// Sized to the page area and hidden until showPage() picks it. The caller enters it in pages_
// under its id; without that it would never be shown.
std::shared_ptr<View> qmxDemoScreens::makePage() {
  auto page = View::create(pageArea_->bounds());
  page->setBackgroundColor(qmxThemeBackgroundColor());
  page->setHidden(true);
  pageArea_->addSubview(page);
  return page;
}

// Each text holds picture, label and command number, split by "|". The number comes back as the
// cell's cmdid and selects the case in doFunction(). The home grid and the more panel share this
// list.
std::vector<std::string> qmxDemoScreens::functionCells() const {
  return {platform::format("qmxfunc_fund.png|首页|%d", {kFuncHome}),
          platform::format("qmxfunc_query.png|行情|%d", {kFuncQuotes}),
          platform::format("qmxfunc_buy.png|买入|%d", {kFuncBuy}),
          platform::format("qmxfunc_news.png|资讯|%d", {kFuncNews}),
          platform::format("qmxfunc_transfer.png|换肤|%d", {kFuncSkin}),
          platform::format("qmxfunc_more.png|关于|%d", {kFuncAbout})};
}

void qmxDemoScreens::buildHome() {
  auto page = makePage();
  const double w = page->bounds().width();
  auto title = QMXUIBaseTitleViewOld::initWithFrame(Rect(), pad() ? 0x1000 : 0x4100);
  title->setPDelegate(sharedAs<platform::Object>());
  title->setTitle("首页");
  page->addSubview(title);
  title->setFrame(Rect(0, 0, w, titleHeight()));
  // The title image is placed for the laid-out bar.
  title->setTitle("首页");
  // y runs down the page. On a phone the greeting starts at 64 + 12 = 76, the grid at 108 and,
  // after its 180 and a gap of 12, the skin row at 300; a tablet's taller grid moves the row to
  // 340.
  double y = titleHeight() + 12;
  const std::string company = QMXCSystermConfig::valueOf(&QMXCSystermConfig::strMainTitle).value_or("演示证券");
  page->addSubview(label(company + " · 欢迎使用", Rect(16, y, w - 32, 24), 16, textColour(),
                         platform::TextAlignment::Left, true));
  y += 32;

  auto grid = View::create<qmxUINineGridView>();
  // Two rows of three hold the six entries of functionCells().
  grid->setRowCount(2);
  grid->setColCount(3);
  grid->setClText(textColour());
  grid->setQmxdelegate(std::static_pointer_cast<qmxNineGridViewDelegate>(sharedAs<qmxDemoScreens>()));
  grid->setAyCellData(functionCells());
  const double gridHeight = pad() ? 220 : 180;
  grid->setFrame(Rect(0, y, w, gridHeight));
  page->addSubview(grid);
  y += gridHeight + 12;

  auto row = View::create(Rect(0, y, w, 44));
  auto line = View::create(Rect(0, 0, w, 1));
  line->setBackgroundColor(qmxThemeBorderColor());
  row->addSubview(line);
  row->addSubview(label("白色皮肤", Rect(16, 0, 200, 44), 15, textColour()));
  skinSwitch_ = View::create<QMXToggleSwitch>(Rect(w - 16 - platform::Switch::kWidth, 6, 0, 0));
  // Set before the target is added, so the starting position cannot reach the action as a change
  // of skin.
  skinSwitch_->setOn(!blackSkin());
  skinSwitch_->addTarget(
      sharedAs<platform::Object>(),
      [](platform::Object& self, platform::Control& sender) {
        const int skin = static_cast<platform::Switch&>(sender).isOn() ? 1 : 0;
        // The switch goes with the pages it rebuilds: the change happens after its action.
        std::weak_ptr<platform::Object> weak = self.shared_from_this();
        platform::Timer::performAfter(0, [weak, skin] {
          // The weak reference covers screens that are gone by the time the timer fires.
          if (auto screens = std::static_pointer_cast<qmxDemoScreens>(weak.lock())) screens->setSkin(skin);
        });
      },
      platform::ControlEvent::ValueChanged);
  row->addSubview(skinSwitch_);
  page->addSubview(row);
  pages_.emplace_back(kHomePage, page);
}

// Builds the list page and then fills it: from the kept window after a change of skin, or with a
// first request for the head of the list. The grid must be there first, because requestWindow()
// takes its number of rows and feedGrid() writes into it.
void qmxDemoScreens::buildQuotes() {
  auto page = makePage();
  const Rect b = page->bounds();
  quotesTitle_ = QMXUIBaseTitleViewOld::initWithFrame(Rect(), pad() ? 0x1000 : 0);
  quotesTitle_->setPDelegate(sharedAs<platform::Object>());
  quotesTitle_->setTitle("沪深A股");
  page->addSubview(quotesTitle_);
  quotesTitle_->setFrame(Rect(0, 0, b.width(), titleHeight()));

  grid_ = View::create<QMXUIReportGridView>();
  grid_->setHaveCode(true);
  grid_->setBGridLines(true);
  grid_->setDelegate(std::static_pointer_cast<qmxGridViewDelegate>(sharedAs<qmxDemoScreens>()));
  page->addSubview(grid_);
  grid_->setFrame(Rect(0, titleHeight(), b.width(), b.height() - titleHeight()));

  // A finger on the rows drags them, as on the device.
  for (const auto& part : {grid_->centerview(), grid_->leftview()}) {
    if (!part) continue;
    auto pan = platform::GestureRecognizer::create<platform::PanGestureRecognizer>();
    // The view holds its recognizer, so a strong reference in the action would keep both alive for
    // good.
    std::weak_ptr<platform::ScrollView> weak = part;
    // The recognizer reports the whole way since the touch began, while dragBy() takes a step.
    // Translations of 0, 10 and 25 become steps of 0, 10 and 15.
    auto last = std::make_shared<platform::Point>();
    pan->addAction([weak, last](platform::GestureRecognizer& recognizer) {
      auto view = weak.lock();
      if (!view) return;
      const platform::Point moved = static_cast<platform::PanGestureRecognizer&>(recognizer).translationInView(nullptr);
      switch (recognizer.state()) {
        case platform::GestureRecognizerState::Began:
          *last = platform::Point{};
          view->beginDragging();
          // Movement already made when the drag is recognized is applied as its first step.
          [[fallthrough]];
        case platform::GestureRecognizerState::Changed:
          // Only the vertical part is passed on; the horizontal step stays 0.
          view->dragBy(platform::Point{0, moved.y - last->y});
          *last = moved;
          break;
        case platform::GestureRecognizerState::Ended:
          view->dragBy(platform::Point{0, moved.y - last->y});
          view->endDragging(platform::Point{});
          break;
        default:
          // A drag that is cancelled has to be ended too, or the view would stay in its dragging
          // state.
          if (view->isDragging()) view->endDragging(platform::Point{});
      }
    });
    part->addGestureRecognizer(pan);
  }
  pages_.emplace_back(kQuotesPage, page);

  if (!quoteList_) quoteList_ = qmxDemoQuoteList::create();
  // A start of 0 or more means a window has been answered. Its cells are still in windowCells_, so
  // the new grid is filled without asking the server, and with shift 0 since the rows have not
  // moved.
  if (windowStart_ >= 0) {
    feedGrid(0);
    // The fresh page has the list's title again; this puts the stock bar back in its place.
    if (currentStock_) showStock(*currentStock_);
  } else {
    requestWindow(0);
  }
}

// The form fills the room under the title and the tool strip. The strip's commands come to
// OnToolbarMenuClick() and the form's buttons to OnButtonClick(), so both need this object as
// their delegate.
void qmxDemoScreens::buildTrade() {
  auto page = makePage();
  const Rect b = page->bounds();
  auto title = QMXUIBaseTitleViewOld::initWithFrame(Rect(), pad() ? 0x1000 : 0);
  title->setTitle("买入委托");
  page->addSubview(title);
  title->setFrame(Rect(0, 0, b.width(), titleHeight()));

  constexpr double kToolHeight = 40;
  auto tools = View::create<qmxUITradeToolBarView>(Rect(0, titleHeight(), b.width(), kToolHeight));
  tools->setPDelegate(sharedAs<platform::Object>());
  tools->setBackgroundColor(qmxThemeBackgroundColorSection());
  page->addSubview(tools);
  tools->SetBtnArrayByPageType(3901);

  const double top = titleHeight() + kToolHeight;
  orderForm_ = qmxUIVCBaseView::initWithFrame(Rect(0, top, b.width(), b.height() - top));
  orderForm_->setQmxDelegate(sharedAs<platform::Object>());
  page->addSubview(orderForm_);
  orderForm_->setTableConfig(std::string("qmxDemoOrderForm"));
  orderForm_->setComBoxData(std::make_shared<qmxUIVCBaseView::Values>(qmxUIVCBaseView::Values{"SHA", "SZA"}),
                            std::make_shared<qmxUIVCBaseView::Values>(
                                qmxUIVCBaseView::Values{"A123456789", "0123456789"}),
                            0, kTagAccount);
  orderForm_->setComBoxText(today(), kTagDate);
  // showStock() fills the code only while a form exists, so a stock picked before this form was
  // built is entered here.
  if (currentStock_) orderForm_->setEditorText(currentStock_->code, std::nullopt, kTagStockCode);
  pages_.emplace_back(kTradePage, page);
}

void qmxDemoScreens::buildNews() {
  auto page = makePage();
  const Rect b = page->bounds();
  auto title = QMXUIBaseTitleViewOld::initWithFrame(Rect(), pad() ? 0x1000 : 0);
  title->setTitle("资讯");
  page->addSubview(title);
  title->setFrame(Rect(0, 0, b.width(), titleHeight()));
  // The page keeps its own colours and its answer across a change of skin.
  if (!webView_) {
    // Made once and held by webView_; later builds only hang the same view into the new page.
    webView_ = View::create<qmxHTTPWebView>(Rect(0, titleHeight(), b.width(), b.height() - titleHeight()));
    webView_->setBblackground(false);
    webView_->setClBackground(Color::whiteColor());
  }
  page->addSubview(webView_);
  pages_.emplace_back(kNewsPage, page);
}

// Shows one page and hides the others. Asking for the page already shown does nothing, so a
// repeated tap neither closes the keyboard nor reports the page again.
void qmxDemoScreens::showPage(uint32_t pageId) {
  if (pageId == shownPage_) return;
  // A page left behind keeps no keyboard open.
  QMXUIBaseView::OnCloseKeybord(this);
  for (const auto& [id, view] : pages_) view->setHidden(id != pageId);
  shownPage_ = pageId;
  // Called after shownPage_ is set, since the selected colour goes by it.
  colourPageNames();
  if (pageId == kNewsPage && webView_ && !webLoaded_) {
    // Set at the first showing and not cleared afterwards, so the news is fetched when it is first
    // wanted and neither a later visit nor a change of skin loads it again.
    webLoaded_ = true;
    webView_->setWebURL(newsUrl_);
  }
  if (pageShown_) {
    const int position = pagePosition(pageId);
    const auto page = g_pQMXTabBarProfile && position >= 0 ? g_pQMXTabBarProfile->pageAt(position) : nullptr;
    // The listener gets the profile's name for the page, or the bare id as text when the bar does
    // not list it.
    pageShown_(page ? page->nsPageName() : platform::format("%d", static_cast<int>(pageId)));
  }
}

// The bar writes its page names in one light grey, made for a dark bar; a profile that names
// its own colours (the white skin's) gets them, the shown page's in its selected colour, so
// the names stay readable on a light bar.
void qmxDemoScreens::colourPageNames() {
  if (!pageBar_ || !g_pQMXTabBarProfile) return;
  const int plain = g_pQMXTabBarProfile->nDrawNameColor();
  const int selected = g_pQMXTabBarProfile->nDrawNameColorSel();
  // A negative colour means the profile names none; with neither given, the bar's own colours
  // stay.
  if (plain < 0 && selected < 0) return;
  const int shown = pagePosition(shownPage_);
  // The number of buttons is not asked for: the loop ends at the first index without one.
  for (int64_t k = 0;; ++k) {
    const auto button = pageBar_->buttonAt(k);
    if (!button) break;
    // The name label is found by its tag, the button's own tag plus 3072. A button without such a
    // label is passed over.
    auto name = std::dynamic_pointer_cast<platform::Label>(button->viewWithTag(button->tag() + 3072));
    // Without a selected colour the shown page takes the plain one. Without a plain colour only
    // the shown page is recoloured, since the check below skips negative values.
    const int colour = k == shown && selected >= 0 ? selected : plain;
    if (name && colour >= 0) name->setTextColor(colorWithRGBULong(static_cast<uint64_t>(colour)));
  }
}

void qmxDemoScreens::selectBarPage(uint32_t pageId) {
  const int position = pagePosition(pageId);
  // Pages in the bar are chosen through the bar, so its highlight moves along with the page; only
  // a page the bar does not list is shown directly.
  if (position >= 0) pageBar_->OnDealToolBarAtIndex(position, nullptr);
  else showPage(pageId);
}

// The bar's choice of a page. False means that the profile has nothing at this index and the shown
// page stays.
std::optional<bool> qmxDemoScreens::didSelectItemAtIndex(int64_t index, const std::shared_ptr<platform::Object>&) {
  const auto page = g_pQMXTabBarProfile ? g_pQMXTabBarProfile->pageAt(index) : nullptr;
  if (!page) return false;
  // An open panel would cover the new page. One that is already closing is left to finish.
  if (auto panel = morePanel_.lock(); panel && !panel->isClosing()) panel->hideMoreBar();
  showPage(page->nPageID());
  return true;
}

void qmxDemoScreens::didSelectMoreView() {
  // A second tap while the panel is open adds no second one; a panel on its way out does not count
  // as open.
  if (auto open = morePanel_.lock(); open && !open->isClosing()) return;
  const Rect b = pageArea_->bounds();
  auto panel = qmxToolbarMoreView::initWithShowType(0);
  panel->SetAyGridCell(functionCells());
  panel->setNPosition(qmxToolbarMoreView::kPositionBottom);
  panel->setNColCount(pad() ? 6 : 3);
  panel->setFCellHeight(pad() ? 90 : 80);
  panel->setBgColor(blackSkin() ? colorWithRGBULong(0xE6E6E6) : colorWithRGBULong(0xECECEC));
  panel->setPDelegate(sharedAs<platform::Object>());
  pageArea_->addSubview(panel);
  panel->setFrame(Rect(0, titleHeight(), b.width(), b.height() - titleHeight()));
  // A weak reference: the page area owns the panel, and once it has been removed and released the
  // next tap makes a new one.
  morePanel_ = panel;
}

void qmxDemoScreens::qmxNineGridView_clickCellData(const std::shared_ptr<qmxUINineGridView>&,
                                                   const std::shared_ptr<qmxNineCellData>& cellData) {
  if (cellData) doFunction(cellData->cmdid());
}

// Runs the command of a cell from functionCells(). Page commands go through selectBarPage() to
// keep the bar in step, and unknown ids are ignored.
void qmxDemoScreens::doFunction(int64_t id) {
  switch (id) {
    case kFuncHome: selectBarPage(kHomePage); break;
    case kFuncQuotes: selectBarPage(kQuotesPage); break;
    case kFuncBuy: selectBarPage(kTradePage); break;
    case kFuncNews: selectBarPage(kNewsPage); break;
    case kFuncSkin: {
      const int skin = blackSkin() ? 1 : 0;
      std::weak_ptr<platform::Object> weak = shared_from_this();
      // Put off until the click is over, because setSkin() takes down the pages that hold the
      // clicked cell.
      platform::Timer::performAfter(0, [weak, skin] {
        if (auto screens = std::static_pointer_cast<qmxDemoScreens>(weak.lock())) screens->setSkin(skin);
      });
      break;
    }
    case kFuncAbout: {
      const std::string name = QMXCSystermConfig::valueOf(&QMXCSystermConfig::strAboutSoftName).value_or("演示证券");
      qmxAfxMessageTitle(name + "\n版本 " + g_nsUpVersion.get(), "关于");
      break;
    }
    default: break;
  }
}

// ---- quotes ----

void qmxDemoScreens::requestWindow(int64_t startPos) {
  if (!grid_ || !quoteList_) return;
  // At least one row is asked for, even while the grid reports none.
  const int rows = static_cast<int>(std::max<int64_t>(1, grid_->rowCount()));
  // Set before the send: showWindow() clears it, and setting it afterwards could mark an answered
  // request as still out.
  pendingStart_ = startPos;
  std::weak_ptr<platform::Object> weak = shared_from_this();
  const bool sent = quoteList_->requestWindow(startPos, rows, [weak](const qmxDemoQuoteList::Window& window) {
    if (auto screens = std::static_pointer_cast<qmxDemoScreens>(weak.lock())) screens->showWindow(window);
  });
  if (!sent) {
    // With nothing out, paging counts from the window on screen again.
    pendingStart_ = -1;
    windowError_ = "the quotes channel did not take the window request";
    return;
  }
  ++windowsRequested_;
}

// Takes an answer as the new window. An error only records its message: the old rows, start and
// total stay, so the list remains usable.
void qmxDemoScreens::showWindow(const qmxDemoQuoteList::Window& window) {
  pendingStart_ = -1;
  if (window.errorNo < 0) {
    windowError_ = window.errorMessage.empty() ? std::string("the quotes server refused the window") : window.errorMessage;
    return;
  }
  windowError_.clear();
  // How far the window moved, for the grid: from start 0 to start 20 is 20, and back again is -20.
  // The first window has nothing to compare with and gives 0.
  const int64_t shift = windowStart_ < 0 ? 0 : window.startPos - windowStart_;
  windowStart_ = window.startPos;
  listTotal_ = window.totalCount;
  windowCells_ = window.rows;
  ++windowsAnswered_;
  feedGrid(shift);
}

// Fills the grid and stocks_ from the same cells in the same order, so that a row number from the
// grid finds its stock in stocks_. Any change to which cells become rows must keep the two in
// line.
void qmxDemoScreens::feedGrid(int64_t shift) {
  stocks_.clear();
  if (!grid_) return;
  auto rows = std::make_shared<QMXGridDataRows>();
  for (const auto& cells : windowCells_) {
    const Quote q = quoteOf(cells);
    stocks_.push_back(Stock{q.code, q.name});
    rows->push_back(quoteRow(q));
  }
  // An empty window is not handed to the grid. stocks_ is empty as well, so row taps and stepping
  // find no stock.
  if (rows->empty()) return;
  // The grid counts positions from 1, the quotes server from 0.
  grid_->setIndexStarPos(windowStart_ + 1);
  grid_->setNValueCount(listTotal_);
  // Rounds up, so a last page that is only partly filled counts: 1000 stocks in steps of 30 give
  // (1000 + 29) / 30 = 34.
  grid_->setNPageCount((listTotal_ + grid_->reqAdd() - 1) / std::max<int64_t>(1, grid_->reqAdd()));
  grid_->CreatePageData(rows, quoteTitles(), shift);
}

// Moves one step towards the end and returns the new first position counted from 1, or nullopt
// before the first window has come. With 1000 stocks, 20 rows and a step of 20, start 970 goes to
// 980, not 990, and returns 981. From 980 nothing is sent and 981 comes back again.
std::optional<int64_t> qmxDemoScreens::qmxGridView_pageNextAtPage(platform::View*, int64_t) {
  if (!grid_ || windowStart_ < 0) return std::nullopt;
  // A request still out is the base, so quick paging adds up instead of asking for the same window
  // twice.
  const int64_t base = pendingStart_ >= 0 ? pendingStart_ : windowStart_;
  const int64_t last = std::max<int64_t>(0, listTotal_ - grid_->rowCount());
  const int64_t first = std::min(base + std::max<int64_t>(1, grid_->reqAdd()), last);
  if (first > base) requestWindow(first);
  return std::max(first, base) + 1;
}

// The same step towards the head, stopped at 0: from start 10 with a step of 20 it asks for 0 and
// returns 1. At 0 nothing is sent.
std::optional<int64_t> qmxDemoScreens::qmxGridView_pageBackAtPage(platform::View*, int64_t) {
  if (!grid_ || windowStart_ < 0) return std::nullopt;
  const int64_t base = pendingStart_ >= 0 ? pendingStart_ : windowStart_;
  const int64_t first = std::max<int64_t>(0, base - std::max<int64_t>(1, grid_->reqAdd()));
  if (first < base) requestWindow(first);
  return first + 1;
}

void qmxDemoScreens::qmxGridView_didSelectRowAtIndex(platform::View*, int64_t row, int64_t,
                                                      const std::shared_ptr<QMXGridDataRow>&) {
  // The row counts within the window on screen, not within the whole list, and stocks_ may hold
  // fewer rows than the grid asks about.
  if (row < 0 || row >= static_cast<int64_t>(stocks_.size())) return;
  showStock(stocks_[static_cast<size_t>(row)]);
}

// Makes a stock the current one in every place that shows it: the title bar of the quotes page and
// the code field of the order form. Either may be missing while the pages are being built;
// currentStock_ lets the builders catch up.
void qmxDemoScreens::showStock(const Stock& stock) {
  currentStock_ = stock;
  constexpr int kStockTitle = 0x2010;
  // The bar is exchanged once per build; for later stocks only its contents change.
  if (quotesTitle_ && quotesTitle_->nType() != kStockTitle) {
    // The list's title gives way to a bar that heads one stock and steps through the list.
    auto bar = QMXUIBaseTitleViewOld::initWithFrame(Rect(), kStockTitle);
    bar->setPDelegate(sharedAs<platform::Object>());
    // The new bar takes its parent and frame from the old title, so the old one is removed last.
    if (auto page = quotesTitle_->superview()) page->addSubview(bar);
    bar->setFrame(quotesTitle_->frame());
    quotesTitle_->removeFromSuperview();
    quotesTitle_ = bar;
  }
  if (quotesTitle_) {
    quotesTitle_->setCurrentStockInfo(stock.code, marketName(stock.code, stock.name));
    quotesTitle_->setStockDetailInfo(0, 0);
    quotesTitle_->setFrame(quotesTitle_->frame());
  }
  if (orderForm_) orderForm_->setEditorText(stock.code, std::nullopt, kTagStockCode);
}

void qmxDemoScreens::stepStock(bool next) {
  if (!grid_ || stocks_.empty()) return;
  // The grid does the step. When it reports no neighbour, the current stock stays.
  if (!(next ? grid_->qmxGetNextStock() : grid_->qmxGetPreStock())) return;
  // Read back after the step and checked again, since the grid's row index has to fit stocks_
  // before it is used.
  const int64_t row = grid_->curIndexRow();
  if (row < 0 || row >= static_cast<int64_t>(stocks_.size())) return;
  grid_->setCurIndexRow(row);
  showStock(stocks_[static_cast<size_t>(row)]);
}

void qmxDemoScreens::OnBtnPreStock() { stepStock(false); }
void qmxDemoScreens::OnBtnNextStock() { stepStock(true); }

// ---- trade ----

void qmxDemoScreens::OnButtonClick(platform::View& sender) {
  auto* button = dynamic_cast<qmxUIButton*>(&sender);
  // The form's button carries its tag as text, so the number is compared as text. Other senders
  // are ignored.
  if (button && button->qmxtagcode() == std::to_string(kTagSubmit)) submitOrder();
}

// Handles the tool strip's commands by the tag of the pressed button. False tells the caller that
// the command was not taken, as when there is no form.
bool qmxDemoScreens::OnToolbarMenuClick(const std::shared_ptr<platform::Object>& sender) {
  auto button = std::dynamic_pointer_cast<View>(sender);
  if (!button || !orderForm_) return false;
  switch (button->tag()) {
    case qmxUITradeToolBarView::kCommandOK:
      // An order goes out only when the form accepts its input; the command counts as handled
      // either way.
      if (orderForm_->CheckInput()) submitOrder();
      return true;
    case qmxUITradeToolBarView::kCommandClear:
      // Price and amount are emptied while the stock code stays, ready for another order in the
      // same stock.
      orderForm_->setEditorText(std::string(), std::nullopt, kTagPrice);
      orderForm_->setEditorText(std::string(), std::nullopt, kTagAmount);
      return true;
    case qmxUITradeToolBarView::kCommandRefresh:
      if (currentStock_) orderForm_->setEditorText(currentStock_->code, std::nullopt, kTagStockCode);
      return true;
    default:
      return false;
  }
}

// Sends what the form holds and leaves the outcome in lastOrder_. The same text goes into a
// message box, whether the order was answered, failed on the way or was never sent.
void qmxDemoScreens::submitOrder() {
  if (!orderForm_) return;
  QMXUIBaseView::OnCloseKeybord(orderForm_.get());
  // Made for the first order and kept for the later ones; the destructor cancels it.
  if (!order_) order_ = qmxDemoScreensOrder::create();
  // A field without text is sent as an empty string.
  const std::string code = orderForm_->GetEidtorText(kTagStockCode).value_or("");
  const std::string price = orderForm_->GetEidtorText(kTagPrice).value_or("");
  const std::string amount = orderForm_->GetEidtorText(kTagAmount).value_or("");
  ++ordersSent_;
  // Empty while the order is out, so an earlier result is not taken for this one.
  lastOrder_.reset();
  std::weak_ptr<platform::Object> weak = shared_from_this();
  const bool sent = order_->send(code, price, amount, [weak](const qmxDemoScreensOrder::Answer& answer) {
    auto screens = std::static_pointer_cast<qmxDemoScreens>(weak.lock());
    if (!screens) return;
    OrderResult result;
    result.answered = answer.answered;
    result.errorNo = answer.errorNo;
    result.entrustNo = answer.entrustNo;
    // The first case that fits gives the text: no answer, then the server's own message, then a
    // bare error number, then success. An answer with errorNo 0, no message and entrustNo "12"
    // reads "委托已提交，合同号 12".
    if (!answer.answered) {
      result.message = "交易服务器连接失败，委托未送达";
    } else if (!answer.errorMessage.empty()) {
      result.message = answer.errorMessage;
    } else if (answer.errorNo < 0) {
      result.message = "委托失败";
    } else {
      result.message = answer.entrustNo.empty() ? "委托已提交" : "委托已提交，合同号 " + answer.entrustNo;
    }
    screens->lastOrder_ = result;
    qmxAfxMessageTitle(result.message, "买入委托");
  });
  if (!sent) {
    // A refused send is recorded as unanswered with error -1, so readers of lastOrder_ see a
    // failed order instead of one still out.
    lastOrder_ = OrderResult{false, -1, "交易通道未就绪，委托未发出", ""};
    qmxAfxMessageTitle(lastOrder_->message, "买入委托");
  }
}

// ---- skin ----

void qmxDemoScreens::setSkin(int skin) {
  if (g_nSkinType.load() == skin) return;
  // Set before the notification and the rebuild, since both the profile and the colours are chosen
  // by it.
  g_nSkinType = skin;
  // The panel lies in the page area that is about to go.
  if (auto panel = morePanel_.lock()) panel->removeFromSuperview();
  QMXUIBaseView::OnCloseKeybord(this);
  // The page bar reloads the skin's profile from the notification; the pages are rebuilt
  // in the new colours with what they showed.
  for (const auto& [id, view] : pages_) view->removeFromSuperview();
  pages_.clear();
  if (pageBar_) pageBar_->removeFromSuperview();
  if (pageArea_) pageArea_->removeFromSuperview();
  // Taken out of the old news page but still held, so buildNews() can hang it into the new one
  // with its contents.
  if (webView_) webView_->removeFromSuperview();
  // Cleared so that nothing reaches the old views through these members; methods that use them
  // check for null.
  grid_.reset();
  quotesTitle_.reset();
  orderForm_.reset();
  skinSwitch_.reset();
  // Posted while pageBar_ still holds the old bar, and before buildAll() reads the profile to
  // decide on the pages.
  platform::NotificationCenter::defaultCenter().post(std::string(QMXUIToolBarView::kChangeTheme));
  // The status bar has its own window and is not rebuilt, so its colour is set here.
  if (statusBar_) statusBar_->setBackgroundColor(qmxThemeBackgroundColorTitle());
  buildAll();
}
