#pragma once
// The demo application's screens: one window with the device's status bar over it, the
// bottom page bar read from the bundle's tab-bar profile, and one page per profile entry:
//   0x10001 home     title image, the function grid and the skin switch
//   0x10002 quotes   the report grid under a title bar, fed window by window from the
//                    quotes server; a tapped stock heads the bar, whose arrows step
//                    through the list
//   0x10003 trade    the order form of the bundle's form list with the trade tool bar and
//                    the stock keyboard; submitting sends the order on the trading channel
//                    and shows the answer in a message box
//   0x10004 news     the demo page in the embedded web view
//   0x10005 more     the more panel with the function grid over the page shown
// Any other page of a profile gets a plain page under its name. The start page is the
// system configuration's DefaultIndex. A skin change rebuilds the pages in the new skin
// with what they showed.
//
// Everything reacts to touches and keys only; what the screens did (the last order's
// answer, the quote window shown) can be read back for the session's checks.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/bars/QMXUIToolBarViewDelegate.h"
#include "Vantel/forms/qmxUIButtonDelegate.h"
#include "Vantel/foundation/QMXUIBaseView.h"
#include "Vantel/qmxTableGrid/qmxGridViewDelegate.h"
#include "Vantel/widgets/qmxNineGridViewDelegate.h"
#include "demo/qmxDemoQuoteList.h"
#include "platform/ui/Environment.h"

class QMXUIBaseTitleViewOld;
class QMXUIReportGridView;
class QMXUIToolBarView;
class qmxDemoScreensOrder;
class qmxHTTPWebView;
class qmxToolbarMoreView;
class qmxUIVCBaseView;
class QMXToggleSwitch;
namespace platform {
class Window;
}

class qmxDemoScreens : public QMXUIBaseView,
                       public QMXUIToolBarViewDelegate,
                       public qmxGridViewDelegate,
                       public qmxNineGridViewDelegate,
                       public qmxUIButtonDelegate {
 public:
  QMX_VIEW(qmxDemoScreens, QMXUIBaseView)

  // Page ids of the profile entries the demo gives a screen of its own.
  static constexpr uint32_t kHomePage = 0x10001;
  static constexpr uint32_t kQuotesPage = 0x10002;
  static constexpr uint32_t kTradePage = 0x10003;
  static constexpr uint32_t kNewsPage = 0x10004;
  static constexpr uint32_t kMorePage = 0x10005;

  // Function ids of the function grids.
  static constexpr int64_t kFuncHome = 3001;
  static constexpr int64_t kFuncQuotes = 3002;
  static constexpr int64_t kFuncBuy = 3003;
  static constexpr int64_t kFuncNews = 3004;
  static constexpr int64_t kFuncSkin = 3005;
  static constexpr int64_t kFuncAbout = 3006;

  // The order form's tag codes.
  static constexpr int kTagStockCode = 1201;
  static constexpr int kTagPrice = 1202;
  static constexpr int kTagAmount = 1203;
  static constexpr int kTagAccount = 1204;
  static constexpr int kTagDate = 1205;
  static constexpr int kTagAgree = 1206;
  static constexpr int kTagSubmit = 1207;

  struct Stock {
    std::string code;
    std::string name;
  };
  struct OrderResult {
    bool answered = false;  // false: no answer (the channel failed or refused the packet)
    int errorNo = 0;
    std::string message;    // what the message box showed
    std::string entrustNo;
  };

  // Makes the window (key and visible) with the status bar for the device environment in
  // force, and the screens in it; `newsUrl` is the local address of the news page.
  static std::shared_ptr<qmxDemoScreens> build(const std::string& newsUrl);
  ~qmxDemoScreens() override;

  const std::shared_ptr<platform::Window>& window() const { return window_; }
  const std::shared_ptr<platform::Window>& statusBar() const { return statusBar_; }
  // The profile's pages as the demo maps them: "首页 home, 行情 quotes, ...".
  static std::string pageNames();
  // Every visible window, back to front (what a picture shows).
  static std::vector<std::shared_ptr<platform::Window>> visibleWindows();

  // ---- what the screens show, for finding where to touch and for checks ----
  const std::shared_ptr<QMXUIToolBarView>& pageBar() const { return pageBar_; }
  // The profile position of a page id; -1 when the profile has no such page.
  int pagePosition(uint32_t pageId) const;
  // The page id shown; 0 before any.
  uint32_t shownPage() const { return shownPage_; }
  const std::shared_ptr<QMXUIReportGridView>& grid() const { return grid_; }
  const std::shared_ptr<QMXUIBaseTitleViewOld>& quotesTitle() const { return quotesTitle_; }
  const std::shared_ptr<qmxUIVCBaseView>& orderForm() const { return orderForm_; }
  const std::shared_ptr<qmxHTTPWebView>& webView() const { return webView_; }
  std::shared_ptr<qmxToolbarMoreView> morePanel() const { return morePanel_.lock(); }
  const std::shared_ptr<QMXToggleSwitch>& skinSwitch() const { return skinSwitch_; }
  // The list's window shown (0-based first row, rows, total); startPos -1 before any.
  int64_t windowStart() const { return windowStart_; }
  int64_t windowRows() const { return static_cast<int64_t>(stocks_.size()); }
  int64_t listTotal() const { return listTotal_; }
  // Window requests sent and answered, and the last failure of one ("" when none).
  int windowsRequested() const { return windowsRequested_; }
  int windowsAnswered() const { return windowsAnswered_; }
  const std::string& windowError() const { return windowError_; }
  // The stock heading the quotes page; nothing before one was picked.
  const std::optional<Stock>& currentStock() const { return currentStock_; }
  int ordersSent() const { return ordersSent_; }
  // Told the profile name of each page as it comes to the front (the desktop window reports it).
  void setPageShownHandler(std::function<void(const std::string& name)> handler) { pageShown_ = std::move(handler); }
  const std::optional<OrderResult>& lastOrder() const { return lastOrder_; }

  // ---- what the controls report ----
  std::optional<bool> didSelectItemAtIndex(int64_t index, const std::shared_ptr<platform::Object>& options) override;
  void didSelectMoreView() override;
  bool answersDidSelectMoreView() const override { return true; }
  void qmxGridView_didSelectRowAtIndex(platform::View* gridView, int64_t row, int64_t clicknum,
                                       const std::shared_ptr<QMXGridDataRow>& gridData) override;
  std::optional<int64_t> qmxGridView_pageNextAtPage(platform::View* gridView, int64_t page) override;
  std::optional<int64_t> qmxGridView_pageBackAtPage(platform::View* gridView, int64_t page) override;
  void qmxNineGridView_clickCellData(const std::shared_ptr<qmxUINineGridView>& gridView,
                                     const std::shared_ptr<qmxNineCellData>& cellData) override;
  void OnButtonClick(platform::View& sender) override;
  bool OnToolbarMenuClick(const std::shared_ptr<platform::Object>& sender) override;
  void OnBtnPreStock();
  void OnBtnNextStock();

 protected:
  qmxDemoScreens() = default;
  void init(const platform::Rect& frame) override;

 private:
  void buildAll();
  void buildStatusBar();
  std::shared_ptr<platform::View> makePage();
  void buildHome();
  void buildQuotes();
  void buildTrade();
  void buildNews();
  void showPage(uint32_t pageId);
  void colourPageNames();
  void selectBarPage(uint32_t pageId);
  void requestWindow(int64_t startPos);
  void showWindow(const qmxDemoQuoteList::Window& window);
  void feedGrid(int64_t shift);
  void showStock(const Stock& stock);
  void stepStock(bool next);
  void submitOrder();
  void setSkin(int skin);
  void doFunction(int64_t id);
  std::vector<std::string> functionCells() const;
  double titleHeight() const;

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::Window> statusBar_;
  std::string newsUrl_;
  std::shared_ptr<QMXUIToolBarView> pageBar_;
  std::shared_ptr<platform::View> pageArea_;
  std::vector<std::pair<uint32_t, std::shared_ptr<platform::View>>> pages_;
  uint32_t shownPage_ = 0;

  std::shared_ptr<QMXUIReportGridView> grid_;
  std::shared_ptr<QMXUIBaseTitleViewOld> quotesTitle_;
  std::shared_ptr<qmxDemoQuoteList> quoteList_;
  std::vector<std::vector<std::string>> windowCells_;
  std::vector<Stock> stocks_;
  int64_t windowStart_ = -1;
  int64_t pendingStart_ = -1;
  int64_t listTotal_ = 0;
  int windowsRequested_ = 0;
  int windowsAnswered_ = 0;
  std::string windowError_;
  std::optional<Stock> currentStock_;

  std::shared_ptr<qmxUIVCBaseView> orderForm_;
  std::shared_ptr<qmxDemoScreensOrder> order_;
  int ordersSent_ = 0;
  std::optional<OrderResult> lastOrder_;

  std::shared_ptr<qmxHTTPWebView> webView_;
  bool webLoaded_ = false;
  std::weak_ptr<qmxToolbarMoreView> morePanel_;
  std::shared_ptr<QMXToggleSwitch> skinSwitch_;
  std::vector<std::shared_ptr<platform::Object>> kept_;
  std::function<void(const std::string&)> pageShown_;
};
