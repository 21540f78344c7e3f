#pragma once
// QMXUIBaseTitleViewOld: the title bar whose whole content is chosen by one type number.
// Five groups of four bits pick the left button (0xF), the middle controls (0xF0), the
// right button (0xF00), the form of the title (0xF000) and, on a tablet, a title over the
// left part with a full-screen button (0xF0000). Every usable setFrame lays the bar out
// again for the current type: the phone layout (setTitleType) or the tablet layout
// (setTitleType_iPad). Subviews are made on first need, found again later and moved,
// shown or hidden, never removed (except the settings and functions buttons, made anew at
// every layout).
//
// Taps reach the owner pDelegate (not retained) in three ways: a button targets the owner
// with a fixed method name ("OnReturnBack", "OnBtnPreStock:"...); a button targets the bar,
// whose handler of the same name hands the call on when the owner has that method; or the
// handler sends "OnToolbarMenuClick:" with a button whose tag is the command id (below).
// Every action is bound for touch-up-inside, and a button that changes its role with the
// type loses the actions of its old role first, so one tap always sends one call.
//
// The stock title reads the status bits without writing them back: nStatus stays what the
// host gave, so every later layout shows the same icon and badge.
//
// Main thread only, like every view.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Vantel/foundation/QMXUIBaseView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchBarDelegate.h"

class QMXUIBaseTitleViewOld : public QMXUIBaseView, public platform::SearchBarDelegate {
 public:
  QMX_VIEW(QMXUIBaseTitleViewOld, QMXUIBaseView)

  // Command ids sent with "OnToolbarMenuClick:" (the tag of the button passed).
  static constexpr int64_t kCmdMarket = 3212;
  static constexpr int64_t kCmdSearch = 3302;
  static constexpr int64_t kCmdEdit = 3303;
  static constexpr int64_t kCmdAccount = 3313;
  static constexpr int64_t kCmdContact = 5813;
  static constexpr int64_t kCmdFunction = 13401;

  // Tags of the bar's subviews.
  static constexpr int64_t kTagRightButton = 3302;
  static constexpr int64_t kTagEditArea = 3303;
  static constexpr int64_t kTagAccount = 3313;
  static constexpr int64_t kTagReportTitle = 4369;
  static constexpr int64_t kTagDetailTitle = 4370;
  static constexpr int64_t kTagBack = 4371;
  static constexpr int64_t kTagArrowLeft = 4372;
  static constexpr int64_t kTagArrowRight = 4373;  // also the edit-my-stocks image button
  static constexpr int64_t kTagEditButton = 4374;
  static constexpr int64_t kTagClose = 4376;
  static constexpr int64_t kTagFirstLine = 39030;
  static constexpr int64_t kTagSecondLine = 39029;
  static constexpr int64_t kTagMarketIcon = 39064;
  static constexpr int64_t kTagBadgeText = 39065;
  static constexpr int64_t kTagBadgeBackground = 39168;

  // initWithFrame:andType_:
  static std::shared_ptr<QMXUIBaseTitleViewOld> initWithFrame(const platform::Rect& frame, int type);
  // initWithFrame: type 0 (no buttons, plain title).
  static std::shared_ptr<QMXUIBaseTitleViewOld> initWithFrame(const platform::Rect& frame);
  // init: type 1 (a back button on a phone), no frame yet.
  static std::shared_ptr<QMXUIBaseTitleViewOld> init();

  // The defaults of every member (also in force before the first layout).
  void initdata();

  // ---- members ----
  int nType() const { return nType_; }
  // Stores the type; a tablet lays itself out again at once, a phone only shows or hides
  // the views of the detail layout by their tags.
  virtual void setNType(int type);
  const std::string& nsTitle() const { return nsTitle_; }
  void setNsTitle(std::string title) { nsTitle_ = std::move(title); }
  const std::string& nsStockName() const { return nsStockName_; }
  void setNsStockName(std::string name) { nsStockName_ = std::move(name); }
  int64_t nStockType() const { return nStockType_; }
  void setNStockType(int64_t type) { nStockType_ = type; }
  int64_t nStatus() const { return nStatus_; }
  void setNStatus(int64_t status) { nStatus_ = status; }
  // A non-empty layout string stops this class laying out a phone bar (a subclass does).
  const std::string& nsType() const { return nsType_; }
  void setNsType(std::string type) { nsType_ = std::move(type); }
  bool bHasCloseBtn() const { return bHasCloseBtn_; }
  void setBHasCloseBtn(bool has) { bHasCloseBtn_ = has; }
  bool bShowSearchBar() const { return bShowSearchBar_; }
  void setBShowSearchBar(bool show) { bShowSearchBar_ = show; }
  int nLeftViewWidth() const { return nLeftViewWidth_; }
  void setNLeftViewWidth(int width) { nLeftViewWidth_ = width; }
  const std::shared_ptr<platform::SearchBar>& pSearchBar() const { return pSearchBar_; }
  void setPSearchBar(std::shared_ptr<platform::SearchBar> bar) { pSearchBar_ = std::move(bar); }
  const std::shared_ptr<platform::Button>& firstBtn() const { return firstBtn_; }
  void setFirstBtn(std::shared_ptr<platform::Button> button) { firstBtn_ = std::move(button); }
  const std::shared_ptr<platform::Button>& fourthBtn() const { return fourthBtn_; }
  void setFourthBtn(std::shared_ptr<platform::Button> button) { fourthBtn_ = std::move(button); }
  const std::shared_ptr<platform::Label>& titlelabel() const { return titlelabel_; }
  void setTitlelabel(std::shared_ptr<platform::Label> label) { titlelabel_ = std::move(label); }
  // Held by the bar's subview list only.
  std::shared_ptr<platform::Button> secondBtn() const { return secondBtn_.lock(); }
  std::shared_ptr<platform::Button> thirdBtn() const { return thirdBtn_.lock(); }
  std::shared_ptr<platform::ImageView> imageView() const { return imageView_.lock(); }
  std::shared_ptr<platform::Label> leftTitlelabel() const { return leftTitlelabel_.lock(); }
  std::shared_ptr<platform::Button> fullBtn() const { return fullBtn_.lock(); }

  // ---- layout ----
  // A null or empty rectangle is ignored entirely.
  void setFrame(const platform::Rect& rect) override;
  // Lays the bar out from its bounds; the argument is not used.
  void setTitleFrame(const platform::Rect& rect);
  // Phone: the title background, then setTitleType with nType; the argument is not used.
  void setFrame_iphone(const platform::Rect& rect);
  void setTitleType(int type);
  void setTitleNormal();
  void DealWithReportTitle_iphone(const platform::Rect& rect);
  void DealWithDetailTitle_iphone(const platform::Rect& rect);
  // Tablet.
  void setTitleType_iPad(int type);
  void DealWithReportTitle(const platform::Rect& rect);
  void DealWithDetailTitle(const platform::Rect& rect);
  void DealWithDefaultTitle(const platform::Rect& rect);
  void DealSearchBar(const platform::Rect& rect);

  // ---- content ----
  // Splits at the four characters backslash r backslash n into a two-line title.
  virtual void setTitle(const std::string& title);
  // A name "prefix.name" keeps the part after the first dot; nothing or "" keeps the old
  // name. Lays the bar out again.
  virtual void setCurrentStockInfo(const std::string& code, const std::optional<std::string>& name);
  void setStockDetailInfo(int64_t stockType, int64_t status);
  static std::shared_ptr<platform::Image> imageWithColor(const platform::Color& color);

  // ---- actions (also methods by name of every bar: "OnSetButton:"...) ----
  void OnSetButton(const std::shared_ptr<platform::Object>& sender);
  void onFunction(const std::shared_ptr<platform::Object>& sender);
  void OnEditUserStock(const std::shared_ptr<platform::Object>& sender);
  void OnReportMarket(const std::shared_ptr<platform::Object>& sender);
  void OnBtnSearch(const std::shared_ptr<platform::Object>& sender);
  void OnBtnUserInfo(const std::shared_ptr<platform::Object>& sender);
  void OnBtnEditUserStock(const std::shared_ptr<platform::Object>& sender);
  void OnBtnAddStock(const std::shared_ptr<platform::Object>& sender);
  void OnBtnClose();
  void OnContactUS(const std::shared_ptr<platform::Object>& sender);

  // ---- SearchBarDelegate of the tablet's search bar ----
  // Never lets the bar edit: the screen shows its own search ("OnIpadSearchStock:").
  bool searchBarShouldBeginEditing(platform::SearchBar& searchBar) override;
  void searchBarSearchButtonClicked(platform::SearchBar& searchBar) override;

 protected:
  // The type is in force before the first layout, which the base initialiser runs.
  explicit QMXUIBaseTitleViewOld(int type = 0) : nType_(type) {}
  void init(const platform::Rect& frame) override;

 private:
  enum class Middle { None, Stepping, Editing };

  platform::Rect workingRect() const;
  void layoutLeft(const platform::Rect& r, int left);
  void layoutTitle(const platform::Rect& r, int title);
  void layoutStockTitle();
  // The title label at `frame`, shown; made on first need, bold, shrinking to fit.
  void placeTitleLabel(const platform::Rect& frame, double fontSize);
  void layoutMiddle(const platform::Rect& r, int middle, int right);
  void layoutRight(const platform::Rect& r, int right);
  // The two-line title's lines inside titlelabel, made on first need.
  std::shared_ptr<platform::Label> titleLine(int64_t tag);
  void showTwoLines(const std::string& first, const std::string& second);
  // A title on one line, or on two where it holds the line break.
  void showTitleText(const std::string& title);
  // The stock title's market icon and badge, when a title without a stock shows.
  void hideStockMarks();
  std::shared_ptr<platform::Button> reportBackButton(const platform::Rect& r);
  // The report title moved to `frame`, or made there with the title on first need; the
  // label when it was made now, else nothing.
  std::shared_ptr<platform::Label> placeReportTitle(const platform::Rect& frame, platform::TextAlignment alignment);
  std::shared_ptr<platform::Button> searchButtonAt(const platform::Rect& r, bool addStock);
  std::shared_ptr<platform::Button> tabletArrow(int64_t tag, const platform::Rect& title, bool left);
  void placeFullScreenButton(platform::Button& button, const platform::Rect& leftPart, double y, double height);
  std::shared_ptr<platform::SearchBar> makeSearchBar(const platform::Rect& rect, bool translucent);
  // Sends "OnToolbarMenuClick:" with an unshown button of the tag, when the owner has it.
  void sendCommand(int64_t command);
  std::shared_ptr<platform::Object> self();

  int nType_ = 0;
  std::string nsTitle_;
  std::string nsStockName_;
  int64_t nStockType_ = 0;
  int64_t nStatus_ = 0;
  std::string nsType_;
  bool bHasCloseBtn_ = false;
  bool bShowSearchBar_ = true;
  int nLeftViewWidth_ = 0;
  std::shared_ptr<platform::SearchBar> pSearchBar_;
  std::shared_ptr<platform::Button> firstBtn_;
  std::shared_ptr<platform::Button> fourthBtn_;
  std::shared_ptr<platform::Label> titlelabel_;
  std::weak_ptr<platform::Button> secondBtn_;
  std::weak_ptr<platform::Button> thirdBtn_;
  std::weak_ptr<platform::ImageView> imageView_;
  std::weak_ptr<platform::Label> leftTitlelabel_;
  std::weak_ptr<platform::Button> fullBtn_;
  // What the phone's middle controls were last bound for; a change rebinds them.
  Middle middle_ = Middle::None;
};
