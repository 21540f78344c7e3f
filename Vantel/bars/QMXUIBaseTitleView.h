#pragma once
// QMXUIBaseTitleView: a phone title bar whose buttons and title come from a layout string
// of five codes instead of type bits. The screen sets pDelegate, writes the layout string
// into nsType and gives the bar a frame; every frame change then rebuilds the bar. On a
// tablet, or while nsType is empty, the bar is its base class; only setTitleWithImage acts
// in every case.
//
// Layout string "left|previous|title|next|right"; a missing or empty code takes its
// default, "10|09|00|09|00" in all:
//   button codes  "09" (that exact text) hides the button; any other code is a key of the
//                 list "qmxUINavTitleSetting", whose entry may give "title", "image" and
//                 "bkimage"; the code's integer value is the button's tag
//   title code    0 one line, 1 the two-line stock title, 2 an image; others change nothing
//
// Taps go to the delegate of the moment of the tap (never retained), when it has the
// method: left "OnReturnBack", right "OnBtnSearch:", previous "OnBtnPreStock:", next
// "OnBtnNextStock:" (the tapped button is the argument). The halves of the title are hit
// areas for the arrows once a stock is shown.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Vantel/bars/QMXUIBaseTitleViewOld.h"
#include "platform/core/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class QMXUIBaseTitleView : public QMXUIBaseTitleViewOld {
 public:
  QMX_VIEW(QMXUIBaseTitleView, QMXUIBaseTitleViewOld)

  static constexpr const char* kListName = "qmxUINavTitleSetting";
  static constexpr const char* kDefaultType = "10|09|00|09|00";
  static constexpr const char* kHiddenCode = "09";
  // The title of the quote login screen, which one edition keeps whatever it is told.
  static constexpr const char* kLoginTitle = "行情登录";

  // The base class's initialisers, each giving this bar with the list read; the type
  // number rules the bar while no layout string is set.
  static std::shared_ptr<QMXUIBaseTitleView> initWithFrame(const platform::Rect& frame, int type);
  static std::shared_ptr<QMXUIBaseTitleView> initWithFrame(const platform::Rect& frame);
  static std::shared_ptr<QMXUIBaseTitleView> init();

  // The configured main title (system setting "MainTitle") of the edition whose bar keeps
  // the login title; nothing (the start) for none.
  static void setLoginTitleMainTitle(std::optional<std::string> mainTitle);

  // Reads the list anew.
  void inittitledata();
  // Rebuilds from nsType; nothing on a tablet.
  void setNewTitleView();
  // Shows, creates or hides one button (0 left, 1 right, 2 previous, 3 next; more is
  // left); YES only when this call made it.
  bool setTitleBtnView(const std::string& code, int index);
  void setTitleTitleView(const std::string& code);
  void setTitleViewFrame();
  void setTitleWithImage(std::shared_ptr<const platform::Image> image);

  void setFrame(const platform::Rect& frame) override;
  void setTitle(const std::string& title) override;
  void setCurrentStockInfo(const std::string& code, const std::optional<std::string>& name) override;

  // Not a tablet, and a layout string is set.
  bool isConfigured() const;

  const std::optional<platform::Dictionary>& dicttitle() const { return dicttitle_; }
  void setDicttitle(std::optional<platform::Dictionary> list) { dicttitle_ = std::move(list); }
  const std::shared_ptr<platform::Button>& firstTitleBtn() const { return firstTitleBtn_; }
  const std::shared_ptr<platform::Button>& secondTitleBtn() const { return secondTitleBtn_; }
  const std::shared_ptr<platform::Button>& preTitleBtn() const { return preTitleBtn_; }
  const std::shared_ptr<platform::Button>& nextTitleBtn() const { return nextTitleBtn_; }
  std::shared_ptr<platform::Label> titleLab() const { return titleLab_.lock(); }
  std::shared_ptr<platform::Label> topLab() const { return topLab_.lock(); }
  std::shared_ptr<platform::Label> bottomLab() const { return bottomLab_.lock(); }
  std::shared_ptr<platform::ImageView> titleImage() const { return titleImage_.lock(); }
  std::shared_ptr<platform::Button> preHideBtn() const { return preHideBtn_.lock(); }
  std::shared_ptr<platform::Button> nextHideBtn() const { return nextHideBtn_.lock(); }
  // Held for the host; the bar never shows or places them.
  const std::shared_ptr<platform::View>& pSepLineView1() const { return pSepLineView1_; }
  void setPSepLineView1(std::shared_ptr<platform::View> view) { pSepLineView1_ = std::move(view); }
  const std::shared_ptr<platform::View>& pSepLineView2() const { return pSepLineView2_; }
  void setPSepLineView2(std::shared_ptr<platform::View> view) { pSepLineView2_ = std::move(view); }

 protected:
  explicit QMXUIBaseTitleView(int type = 0) : QMXUIBaseTitleViewOld(type) {}
  void init(const platform::Rect& frame) override;

 private:
  std::shared_ptr<platform::Button>& buttonAt(int index);
  // The hit area over one half of the title, made once.
  std::shared_ptr<platform::Button> makeHitArea(const char* selector);
  void setHitAreas(bool shown, bool interactive);
  // Hands a tap to the delegate there is now, when it has the method.
  void sendToDelegate(const char* selector, platform::Control& sender);

  std::optional<platform::Dictionary> dicttitle_;
  std::shared_ptr<platform::Button> firstTitleBtn_;
  std::shared_ptr<platform::Button> secondTitleBtn_;
  std::shared_ptr<platform::Button> preTitleBtn_;
  std::shared_ptr<platform::Button> nextTitleBtn_;
  // Owned by the view tree.
  std::weak_ptr<platform::Label> titleLab_;
  std::weak_ptr<platform::Label> topLab_;
  std::weak_ptr<platform::Label> bottomLab_;
  std::weak_ptr<platform::ImageView> titleImage_;
  std::weak_ptr<platform::Button> preHideBtn_;
  std::weak_ptr<platform::Button> nextHideBtn_;
  std::shared_ptr<platform::View> pSepLineView1_;
  std::shared_ptr<platform::View> pSepLineView2_;
};
