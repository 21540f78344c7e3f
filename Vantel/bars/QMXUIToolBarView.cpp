#include "Vantel/bars/QMXUIToolBarView.h"

#include <algorithm>
#include <cmath>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxUINavigationController.h"
#include "Kestrum/base/qmxViewControllerPrivate.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/QMXUIToolBarViewDelegate.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Label.h"

std::weak_ptr<QMXUIToolBarView> g_pToolBarView;

namespace {

using platform::Rect;

// Page buttons are wired to the bar by method name, as the host may wire its own.
const bool g_methodsRegistered = [] {
  platform::MethodRegistry::shared().addMethod(
      QMXUIToolBarView::staticClassName(), "OnPageInfoItem:",
      [](platform::Object& self, const std::any& sender, const std::any&) {
        if (auto* bar = dynamic_cast<QMXUIToolBarView*>(&self)) bar->OnPageInfoItem(platform::anyObject(sender));
        return std::any();
      });
  return true;
}();

bool isPad() { return platform::Environment::current().isPad(); }

std::shared_ptr<QMXUIToolBarViewDelegate> toolBarDelegate(const QMXUIBaseView& bar) {
  return std::dynamic_pointer_cast<QMXUIToolBarViewDelegate>(bar.pDelegate());
}

bool hasSize(const std::shared_ptr<const platform::Image>& image) {
  return image && image->size().width > 0 && image->size().height > 0;
}

}  // namespace

QMXUIToolBarView::~QMXUIToolBarView() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void QMXUIToolBarView::init(const Rect& frame) {
  (void)g_methodsRegistered;
  const int32_t defaultIndex = QMXCSystermConfig::valueOf(&QMXCSystermConfig::nDefaultIndex);
  nSelected_ = defaultIndex != 0 ? defaultIndex : 0;
  nPreSelectd_ = -1;
  if (!g_pQMXTabBarProfile) {
    g_pQMXTabBarProfile = std::make_shared<QMXTabBarProfile>();
    g_pQMXTabBarProfile->LoadTabBarItem();
  }
  QMXUIBaseView::init(frame);
  auto self = std::static_pointer_cast<QMXUIToolBarView>(sharedView());
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver<QMXUIToolBarView>(self, std::string(kHiddenMoreView), nullptr,
                                       [](QMXUIToolBarView& bar, const platform::Notification& n) {
                                         bar.OnHiddenMoreView(n);
                                       });
  center.addObserver<QMXUIToolBarView>(self, std::string(kChangeTheme), nullptr,
                                       [](QMXUIToolBarView& bar, const platform::Notification&) { bar.OnChangeTheme(); });
  center.addObserver<QMXUIToolBarView>(self, std::string(kChangeTabBarStatus), nullptr,
                                       [](QMXUIToolBarView& bar, const platform::Notification& n) {
                                         bar.ReloadToolBar(&n);
                                       });
}

std::string QMXUIToolBarView::StatusImageName(const std::string& name, int32_t status) {
  if (status <= 0 || name.empty()) return name;
  return name.substr(0, name.find('.')) + "+" + std::to_string(status);
}

bool QMXUIToolBarView::drawnMode() const {
  return isPad() || (g_pQMXTabBarProfile && g_pQMXTabBarProfile->nDrawName() != 0);
}

std::shared_ptr<qmxUISwitch> QMXUIToolBarView::buttonAt(int64_t index) {
  if (index < 0) return nullptr;
  return std::dynamic_pointer_cast<qmxUISwitch>(viewWithTag(kButtonTag + index));
}

void QMXUIToolBarView::setButtonChecked(int64_t index, bool checked) {
  if (!g_pQMXTabBarProfile || !g_pQMXTabBarProfile->pageAt(index)) return;
  if (auto button = buttonAt(index)) button->setChecked(checked);
}

bool QMXUIToolBarView::isShownPosition(int64_t index) const { return index >= 0 && index < shownCount_; }

bool QMXUIToolBarView::isMorePosition(int64_t index) const {
  const auto page = g_pQMXTabBarProfile ? g_pQMXTabBarProfile->pageAt(index) : nullptr;
  return page && page->nPageID() == kMorePageID;
}

void QMXUIToolBarView::setFrame(const Rect& frame) {
  if (frame.isNull() || frame.isEmpty()) return;
  QMXUIBaseView::setFrame(frame);
  const double W = frame.width();
  const double H = frame.height();

  if (!pBackGroundView_) {
    pBackGroundView_ = platform::View::create<platform::ImageView>(bounds());
    addSubview(pBackGroundView_);
  }
  pBackGroundView_->setBackgroundColor(qmxThemeBackgroundColorToolBar());
  pBackGroundView_->setFrame(bounds());

  const auto profile = g_pQMXTabBarProfile;
  if (!profile) return;
  const bool pad = isPad();
  // The logo is the skin's own picture: after a theme change the one made earlier shows the
  // new skin's, or hides where the new skin has none.
  const auto logo = pad ? imageQmxNamed("QMXLogo.png") : nullptr;
  auto logoButton = std::dynamic_pointer_cast<platform::Button>(viewWithTag(kLogoTag));
  if (logo) {
    const Rect logoFrame(10, 0, logo->size().width, H);
    if (!logoButton) {
      logoButton = platform::Button::buttonWithType(platform::ButtonType::Custom);
      logoButton->setContentMode(platform::ContentMode::Center);
      logoButton->setTag(kLogoTag);
      logoButton->setShowsTouchWhenHighlighted(true);
      addSubview(logoButton);
    }
    logoButton->setFrame(logoFrame);
    logoButton->setImage(logo, platform::ControlState::Normal);
    logoButton->setHidden(false);
  } else if (logoButton) {
    logoButton->setHidden(true);
  }

  const auto& pages = profile->ayTabBarItem();
  int64_t n = static_cast<int64_t>(pages.size());
  // More positions than pages would read past the list: the smaller one is shown.
  if (profile->nMaxDisplay() > 0) n = std::min<int64_t>(n, profile->nMaxDisplay());
  shownCount_ = std::max<int64_t>(n, 0);
  // Buttons of positions no longer shown (a theme change to fewer pages) stay made but
  // hidden, with their separators, so they neither show old pages nor take taps.
  for (int64_t i = shownCount_;; ++i) {
    auto button = viewWithTag(kButtonTag + i);
    auto seperator = viewWithTag(kSeperatorTag + i);
    if (!button && !seperator) break;
    if (button) {
      button->setHidden(true);
      button->setUserInteractionEnabled(false);
      if (auto s = std::dynamic_pointer_cast<qmxUISwitch>(button)) s->setChecked(false);
    }
    if (seperator) seperator->setHidden(true);
  }
  if (n < 1) return;

  // Margins wider than the bar leave no room, never a negative slot.
  const int64_t available = std::max<int64_t>(0, static_cast<int64_t>(W - profile->nMarginHead() - profile->nMarginTail()));
  double slotWidth = static_cast<double>(available / n + (pad ? 2 : 0));
  double x = profile->nMarginHead();
  const bool iconOnly = !drawnMode();
  for (int64_t i = 0; i < n; ++i) {
    const QMXPageInfoItem& page = *pages[static_cast<size_t>(i)];
    const Rect slot(x, 0, slotWidth, H);
    Rect rect = slot;
    if (iconOnly) {
      const platform::Size size = hasSize(page.ImgNormal()) ? page.ImgNormal()->size() : platform::Size{0, 0};
      rect = Rect(slot.minX() + (slotWidth - size.width) / 2, slot.minY() + (H - size.height) / 2, size.width, size.height);
    }
    const bool existed = viewWithTag(kButtonTag + i) != nullptr;
    auto button = CreateButton(page, rect, kButtonTag + i);
    if (!existed) {
      addSubview(button);
    } else {
      button->setFrame(rect);
      setSwitch(*button, page);
    }
    button->setHidden(false);
    button->setUserInteractionEnabled(true);

    auto seperator = viewWithTag(kSeperatorTag + i);
    if (profile->nSeperator() != 0) {
      const Rect line(slot.minX() + slotWidth - 1, slot.minY() + 5, 1, std::max(0.0, H - 10));
      if (!seperator) {
        seperator = platform::View::create(line);
        seperator->setTag(kSeperatorTag + i);
        addSubview(seperator);
      }
      seperator->setFrame(line);
      // The colour follows the current profile, also after a theme change.
      seperator->setBackgroundColor(colorWithRGBULong(profile->nSeperatorColor()));
      seperator->setHidden(false);
    } else if (seperator) {
      seperator->setHidden(true);
    }

    if (i == nSelected_) {
      button->setChecked(true);
      // While the more page is selected, the page to come back to stays the real one.
      if (!isMorePosition(i)) nPreSelectd_ = nSelected_;
    }
    x += slotWidth;
    if (x + slotWidth > W) slotWidth = std::max(0.0, W - x);
  }
}

void QMXUIToolBarView::reload() { setFrame(frame()); }

void QMXUIToolBarView::OnChangeTheme() {
  if (g_pQMXTabBarProfile) g_pQMXTabBarProfile->LoadTabBarItem();
  setFrame(frame());
}

void QMXUIToolBarView::ReloadToolBar(const platform::Notification* notification) {
  (void)notification;
  if (g_pQMXTabBarProfile) g_pQMXTabBarProfile->ReadTabStatus();
  reload();
}

std::shared_ptr<qmxUISwitch> QMXUIToolBarView::CreateButton(const QMXPageInfoItem& page, const Rect& rect, int64_t tag) {
  auto button = std::dynamic_pointer_cast<qmxUISwitch>(viewWithTag(tag));
  if (!button) {
    button = platform::View::create<qmxUISwitch>(rect);
    button->addTarget(sharedView(), "OnPageInfoItem:", platform::ControlEvent::TouchUpInside);
    button->setTag(tag);
  }
  button->setFrame(rect);
  const bool pad = isPad();
  const int32_t status = page.nStatus();
  if (!pad && page.ImgSelected()) {
    button->setYesImage(imageQmxNamed(StatusImageName(page.nsImgSelected(), status)));
  } else {
    button->setYesImage(imageQmxNamed("qmx_footbarselectbg.png"));
  }
  const auto normal = imageQmxNamed(StatusImageName(page.nsImgNormal(), status));
  const double w = rect.width();
  const double h = rect.height();
  auto icon = std::dynamic_pointer_cast<platform::ImageView>(button->viewWithTag(tag + 2048));
  auto label = std::dynamic_pointer_cast<platform::Label>(button->viewWithTag(tag + 3072));

  // A held button glows over its picture in both modes: a picture button shows no pressed
  // state of its own.
  button->setShowsTouchWhenHighlighted(true);
  if (!drawnMode()) {
    button->setNoImage(normal);
    button->setChecked(false);
    // Parts of an earlier drawn layout (before a theme change) do not show here.
    if (icon) icon->setHidden(true);
    if (label) label->setHidden(true);
    return button;
  }

  button->setNoImage(nullptr);
  button->setChecked(false);
  // Names are drawn under the icons on phones only; where none are drawn the icon keeps
  // no row for them and sits in the middle of the bar.
  const bool drawName = !pad && g_pQMXTabBarProfile && g_pQMXTabBarProfile->nDrawName() != 0;
  const double u = std::max(0.0, (h - 4) / (drawName ? 4 : 3));
  // A missing or flat image gives an empty icon, never a division by its zero height.
  double iconWidth = 0;
  double iconHeight = 0;
  if (hasSize(normal)) {
    const double iw = normal->size().width;
    const double ih = normal->size().height;
    iconWidth = std::max(0.0, std::min({iw * u * 3 / ih, w, iw}));
    iconHeight = std::min(3 * u, ih);
  }
  double top = (3 * u - iconHeight) / 2;
  if (top <= 0) top = 2;
  const Rect iconRect((w - iconWidth) / 2, top, iconWidth, iconHeight);
  if (!icon) {
    icon = platform::View::create<platform::ImageView>(iconRect);
    icon->setBackgroundColor(platform::Color::clear());
    icon->setTag(tag + 2048);
    button->addSubview(icon);
  }
  icon->setImage(normal);
  icon->setFrame(iconRect);
  icon->setHidden(false);

  if (drawName) {
    const Rect labelRect(0, std::max(3 * u, top + iconHeight), w, u);
    if (!label) {
      label = platform::View::create<platform::Label>(labelRect);
      label->setTextAlignment(platform::TextAlignment::Center);
      label->setBackgroundColor(platform::Color::clear());
      label->setFont(platform::Font::named(g_nsFontNameBold.get(), 12));
      label->setAdjustsFontSizeToFitWidth(true);
      label->setTextColor(colorWithRGBULong(QMXUIToolBarView::kNameColour));
      label->setTag(tag + 3072);
      button->addSubview(label);
    }
    // The name and place follow the current page, also after a theme change.
    label->setFrame(labelRect);
    label->setText(page.nsPageName());
    label->setHidden(false);
  } else if (label) {
    label->setHidden(true);
  }
  return button;
}

void QMXUIToolBarView::setSwitch(qmxUISwitch& button, const QMXPageInfoItem& page) {
  (void)button;
  (void)page;
}

void QMXUIToolBarView::RefillPushedViewControllers() {
  if (!g_ayPushedViewController) return;
  g_ayPushedViewController->clear();
  const auto nav = g_navigationController.get();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  // The list never holds the root screen, as the navigation controller keeps it.
  for (size_t i = 1; i < stack.size(); ++i) {
    const auto& screen = stack[i];
    if (!screen || platform::intValue(getVcShowType(*screen).value_or("")) == kQmxVcShowTypeRoot) continue;
    g_ayPushedViewController->push_back(screen);
  }
}

void QMXUIToolBarView::OnPageInfoItem(const std::shared_ptr<platform::Object>& sender) {
  auto button = std::dynamic_pointer_cast<qmxUISwitch>(sender);
  if (!button) return;
  const int64_t position = button->tag() - kButtonTag;
  if (!isShownPosition(position)) {
    // A button left from a longer profile: its tap changes nothing.
    button->setChecked(false);
    return;
  }
  const auto page = g_pQMXTabBarProfile ? g_pQMXTabBarProfile->pageAt(position) : nullptr;
  if (page && page->nPageID() == kMorePageID) {
    auto delegate = toolBarDelegate(*this);
    if (!delegate || !delegate->answersDidSelectMoreView()) {
      // Nobody shows a panel: the tap is undone, the current page stays the one checked.
      button->setChecked(position == nSelected_);
      RefillPushedViewControllers();
      return;
    }
    if (nPreSelectd_ != position) setButtonChecked(nPreSelectd_, false);
    if (nSelected_ != position && nSelected_ != nPreSelectd_) setButtonChecked(nSelected_, false);
    nSelected_ = position;
    // Checked whatever the switch's own toggle made of a second tap.
    button->setChecked(true);
    RefillPushedViewControllers();
    delegate->didSelectMoreView();
    return;
  }
  OnDealToolBarAtIndex(position, nullptr);
  if (page && (page->nPageID() == kHomePageID || page->nPageID() == kHomePageID2)) {
    if (auto nav = g_navigationController.get()) nav->popToRootViewControllerAnimated(true);
  }
  RefillPushedViewControllers();
}

void QMXUIToolBarView::OnDealToolBarAtIndex(int64_t index, const std::shared_ptr<platform::Object>& options) {
  if (index < 0) return;
  bool allowed = true;
  if (auto delegate = toolBarDelegate(*this)) allowed = delegate->didSelectItemAtIndex(index, options).value_or(true);
  const bool inList = g_pQMXTabBarProfile && g_pQMXTabBarProfile->pageAt(index);
  const auto button = inList ? buttonAt(index) : nullptr;
  if (!allowed) {
    // A refused tap on the page shown keeps it shown, and so checked.
    if (button) button->setChecked(index == nSelected_ && index == nPreSelectd_);
    return;
  }
  const int64_t previousSelected = nSelected_;
  if (index == nPreSelectd_) {
    if (button) button->setChecked(true);
    // Back on the real page while the more page was marked: one button stays checked.
    if (previousSelected != index) setButtonChecked(previousSelected, false);
    nSelected_ = index;
    return;
  }
  nSelected_ = index;
  setButtonChecked(nPreSelectd_, false);
  if (previousSelected != index && previousSelected != nPreSelectd_) setButtonChecked(previousSelected, false);
  setButtonChecked(nSelected_, true);
  nPreSelectd_ = index;
}

void QMXUIToolBarView::OnDealToolBarByName(std::string_view name) { OnDealToolBarAtIndex(GetTabItemIndexByName(name), nullptr); }

int QMXUIToolBarView::GetTabItemIndexByName(std::string_view name) const {
  return g_pQMXTabBarProfile ? g_pQMXTabBarProfile->GetTabItemIndexByName(name) : -1;
}

int QMXUIToolBarView::GetTabItemIndexByID(uint32_t pageID) const {
  return g_pQMXTabBarProfile ? g_pQMXTabBarProfile->GetTabItemIndexByID(pageID) : -1;
}

void QMXUIToolBarView::OnHiddenMoreView(const platform::Notification& notification) {
  if (notification.name != kHiddenMoreView) return;
  // Only a more-page selection is undone; a panel closing at any other time changes nothing.
  if (!isMorePosition(nSelected_) || nPreSelectd_ == nSelected_) return;
  // The more page as the first page shown leaves no real page to go back to: the bar keeps
  // the more page, so a later layout still checks one button.
  if (!isShownPosition(nPreSelectd_)) return;
  setButtonChecked(nPreSelectd_, true);
  setButtonChecked(nSelected_, false);
  nSelected_ = nPreSelectd_;
}
