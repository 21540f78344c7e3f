#include "Vantel/bars/QMXUIBaseTitleViewOld.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxTableGrid/qmxStockInfoMarket.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"

using platform::Button;
using platform::ButtonType;
using platform::Color;
using platform::ControlEvent;
using platform::ControlState;
using platform::Font;
using platform::Image;
using platform::ImageView;
using platform::Label;
using platform::Object;
using platform::Rect;
using platform::SearchBar;
using platform::Size;
using platform::TextAlignment;
using platform::View;

namespace {

// The title text's line break as the host writes it: the four characters \r\n.
constexpr std::string_view kLineBreak = "\\r\\n";
constexpr std::string_view kSearchPlaceholder = "代码或拼音";

bool isPad() { return platform::Environment::current().isPad(); }

// Room for the status bar from system version 7 on.
double statusBarRoom() { return platform::Environment::current().systemMajorVersion() > 6 ? 20 : 0; }

// Sizes never go below zero, whatever bar the host gives.
double nn(double v) { return std::max(0.0, v); }

Font regular(double size) { return Font::named(g_nsFontName.get(), size); }
Font bold(double size) { return Font::named(g_nsFontNameBold.get(), size); }

std::shared_ptr<Button> customButton() { return Button::buttonWithType(ButtonType::Custom); }

// A label as the bar makes them: clear background, white text.
std::shared_ptr<Label> barLabel(const Rect& frame, const Font& font, TextAlignment alignment) {
  auto label = View::create<Label>(frame);
  label->setBackgroundColor(Color::clear());
  label->setTextColor(Color::whiteColor());
  label->setFont(font);
  label->setTextAlignment(alignment);
  return label;
}

Size imageSizeOr(const std::shared_ptr<const Image>& image, Size fallback) {
  return image ? image->size() : fallback;
}

std::vector<std::string> split(const std::string& text, std::string_view sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + sep.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

// Drops every action of the button, whatever its target: a button that takes a new role
// must not keep sending the calls of its old one.
void clearActions(Button& button) { button.removeTarget(nullptr, "", ControlEvent::AllEvents); }

void bindOwner(Button& button, const std::shared_ptr<Object>& owner, const char* selector) {
  if (owner && platform::responds(owner, selector)) button.addTarget(owner, selector, ControlEvent::TouchUpInside);
}

template <class T>
std::shared_ptr<T> taggedIn(View& view, int64_t tag) {
  return std::dynamic_pointer_cast<T>(view.viewWithTag(tag));
}

void showTagged(View& view, int64_t tag, bool shown) {
  if (auto v = view.viewWithTag(tag); v && v.get() != &view) v->setHidden(!shown);
}

// The bar's handlers by method name, so buttons can target the bar with a method name.
using Handler = void (QMXUIBaseTitleViewOld::*)(const std::shared_ptr<Object>&);

const bool g_methodsRegistered = [] {
  auto& registry = platform::MethodRegistry::shared();
  const std::pair<const char*, Handler> handlers[] = {
      {"OnSetButton:", &QMXUIBaseTitleViewOld::OnSetButton},
      {"onFunction:", &QMXUIBaseTitleViewOld::onFunction},
      {"OnEditUserStock:", &QMXUIBaseTitleViewOld::OnEditUserStock},
      {"OnReportMarket:", &QMXUIBaseTitleViewOld::OnReportMarket},
      {"OnBtnSearch:", &QMXUIBaseTitleViewOld::OnBtnSearch},
      {"OnBtnUserInfo:", &QMXUIBaseTitleViewOld::OnBtnUserInfo},
      {"OnBtnEditUserStock:", &QMXUIBaseTitleViewOld::OnBtnEditUserStock},
      {"OnBtnAddStock:", &QMXUIBaseTitleViewOld::OnBtnAddStock},
      {"OnContactUS:", &QMXUIBaseTitleViewOld::OnContactUS},
  };
  for (const auto& [selector, handler] : handlers) {
    registry.addMethod(QMXUIBaseTitleViewOld::staticClassName(), selector,
                       [handler](Object& self, const std::any& sender, const std::any&) {
                         if (auto* bar = dynamic_cast<QMXUIBaseTitleViewOld*>(&self)) {
                           (bar->*handler)(platform::anyObject(sender));
                         }
                         return std::any();
                       });
  }
  registry.addMethod(QMXUIBaseTitleViewOld::staticClassName(), "OnBtnClose",
                     [](Object& self, const std::any&, const std::any&) {
                       if (auto* bar = dynamic_cast<QMXUIBaseTitleViewOld*>(&self)) bar->OnBtnClose();
                       return std::any();
                     });
  return true;
}();

}  // namespace

// ---- construction ----

std::shared_ptr<QMXUIBaseTitleViewOld> QMXUIBaseTitleViewOld::initWithFrame(const Rect& frame, int type) {
  return View::create<QMXUIBaseTitleViewOld>(frame, type);
}

std::shared_ptr<QMXUIBaseTitleViewOld> QMXUIBaseTitleViewOld::initWithFrame(const Rect& frame) {
  return View::create<QMXUIBaseTitleViewOld>(frame, 0);
}

std::shared_ptr<QMXUIBaseTitleViewOld> QMXUIBaseTitleViewOld::init() {
  return View::create<QMXUIBaseTitleViewOld>(Rect(), 1);
}

void QMXUIBaseTitleViewOld::init(const Rect& frame) {
  (void)g_methodsRegistered;
  // The data first: the base initialiser sets the frame, which lays the bar out.
  initdata();
  QMXUIBaseView::init(frame);
}

void QMXUIBaseTitleViewOld::initdata() {
  nsType_.clear();
  nsTitle_.clear();
  setNsStockCode(std::string());
  nsStockName_.clear();
  pSearchBar_.reset();
  nLeftViewWidth_ = 0;
  bShowSearchBar_ = true;
}

std::shared_ptr<Object> QMXUIBaseTitleViewOld::self() { return shared_from_this(); }

// ---- layout entry ----

void QMXUIBaseTitleViewOld::setFrame(const Rect& rect) {
  if (rect.isEmpty()) return;
  QMXUIBaseView::setFrame(rect);
  if (!isPad() && !nsType_.empty()) return;
  setTitleFrame(rect);
}

void QMXUIBaseTitleViewOld::setTitleFrame(const Rect& rect) {
  (void)rect;
  const Rect b = bounds();
  if (bHasCloseBtn_) {
    const Rect closeFrame(b.minX() + b.width() - 32, b.minY() + statusBarRoom() + 6, 32, 32);
    if (auto close = viewWithTag(kTagClose); close && close.get() != this) {
      close->setFrame(closeFrame);
    } else {
      auto button = customButton();
      button->setFrame(closeFrame);
      button->setTag(kTagClose);
      button->setShowsTouchWhenHighlighted(true);
      button->setContentMode(platform::ContentMode::Center);
      setQmxImage(*button, imageQmxNamed("QMXButtonClose.png"));
      // Up inside only: one tap closes the screen once.
      button->addTarget(self(), "OnBtnClose", ControlEvent::TouchUpInside);
      addSubview(button);
    }
  }
  if (isPad()) {
    setBackgroundColor(qmxThemeBackgroundColorTitle());
    setTitleType_iPad(nType_);
  } else {
    setFrame_iphone(b);
  }
  if (auto close = viewWithTag(kTagClose); close && close.get() != this) bringSubviewToFront(close);
}

void QMXUIBaseTitleViewOld::setFrame_iphone(const Rect& rect) {
  (void)rect;
  setBackgroundColor(qmxThemeBackgroundColorTitle());
  setTitleType(nType_);
}

Rect QMXUIBaseTitleViewOld::workingRect() const {
  const Rect b = bounds();
  const double room = statusBarRoom();
  return Rect(b.minX(), b.minY() + room, b.width(), nn(b.height() - room));
}

// ---- phone layout ----

void QMXUIBaseTitleViewOld::setTitleType(int type) {
  if (bounds().isEmpty()) return;
  const Rect r = workingRect();
  // The middle controls take their place from the title label: title before middle.
  layoutLeft(r, type & 0xF);
  layoutTitle(r, type & 0xF000);
  layoutMiddle(r, type & 0xF0, type & 0xF00);
  layoutRight(r, type & 0xF00);
}

void QMXUIBaseTitleViewOld::layoutLeft(const Rect& r, int left) {
  if (left > 0) {
    if (!firstBtn_) {
      firstBtn_ = customButton();
      firstBtn_->setShowsTouchWhenHighlighted(true);
      addSubview(firstBtn_);
    }
    firstBtn_->setHidden(false);
  }
  if (left != 1 && left != 2 && left != 4 && left != 8) {
    if (firstBtn_) firstBtn_->setHidden(true);
    return;
  }
  Button& button = *firstBtn_;
  button.setFont(regular(14));
  clearActions(button);
  if (left == 1 || left == 2) {
    auto image = imageQmxNamed(left == 1 ? "QMXnavbarbackbg.png"
                               : qmxMoblieStockComm::applicationIconBadgeNumber() > 0 ? "QMXLogo+1.png"
                                                                                     : "QMXLogo.png");
    Size s = imageSizeOr(image, {51, 30});
    if (s.height > r.height() && s.height > 0) s = {s.width * r.height() / s.height, r.height()};
    button.setFrame(Rect(r.minX() + (left == 1 ? 5 : 0), r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height)));
    setQmxBackgroundImage(button, image);
    // An image button: a title of an earlier role must not show over it.
    setQmxTitle(button, "");
    if (left == 1) {
      button.setTag(kTagBack);
      bindOwner(button, pDelegate(), "OnReturnBack");
    } else {
      button.setTag(0);
      button.addTarget(self(), "OnContactUS:", ControlEvent::TouchUpInside);
    }
    return;
  }
  button.setFrame(Rect(r.minX() + 5, r.minY() + 6, 50, 32));
  setQmxBackgroundImage(button, imageQmxNamed("QMXNavButtonBG.png"));
  setQmxTitle(button, left == 4 ? "编辑" : "市场");
  setQmxTitleColor(button, Color::whiteColor());
  button.setContentMode(platform::ContentMode::Center);
  button.setTag(0);
  button.addTarget(self(), left == 4 ? "OnEditUserStock:" : "OnReportMarket:", ControlEvent::TouchUpInside);
}

void QMXUIBaseTitleViewOld::layoutTitle(const Rect& r, int title) {
  if (title == 0x4000) {
    if (auto iv = imageView()) {
      iv->setFrame(bounds());
      iv->setHidden(false);
    } else {
      auto created = View::create<ImageView>(bounds());
      imageView_ = created;
      addSubview(created);
    }
    // The picture is the title: a text title of an earlier type must not show through it.
    if (titlelabel_) titlelabel_->setHidden(true);
    return;
  }
  if (auto iv = imageView()) iv->setHidden(true);
  const Rect frame(r.minX() + (r.width() - 140) / 2, r.minY() + (r.height() - 35) / 2, 140, 35);
  if (titlelabel_) {
    titlelabel_->setFrame(frame);
  } else {
    titlelabel_ = barLabel(frame, bold(19), TextAlignment::Center);
    titlelabel_->setAdjustsFontSizeToFitWidth(true);
    addSubview(titlelabel_);
  }
  titlelabel_->setHidden(false);
  if (title == 0x2000) {
    layoutStockTitle();
  } else {
    hideStockMarks();
    setTitleNormal();
  }
}

void QMXUIBaseTitleViewOld::setTitleNormal() { showTitleText(nsTitle_); }

void QMXUIBaseTitleViewOld::showTitleText(const std::string& title) {
  if (!titlelabel_) return;
  const std::vector<std::string> parts = split(title, kLineBreak);
  if (parts.size() >= 2) {
    showTwoLines(parts[0], parts[1]);
    return;
  }
  titlelabel_->setText(title);
  // A stock shown by the stock title keeps its lines.
  const bool stockShown =
      (nType_ & 0xF000) == 0x2000 && (!nsStockName_.empty() || !nsStockCode().value_or("").empty());
  if (stockShown) return;
  // The lines of an earlier two-line or stock title would cover the one-line text.
  for (int64_t tag : {kTagFirstLine, kTagSecondLine}) {
    if (auto line = titlelabel_->viewWithTag(tag); line && line != titlelabel_) line->setHidden(true);
  }
}

void QMXUIBaseTitleViewOld::hideStockMarks() {
  if (!titlelabel_) return;
  for (int64_t tag : {kTagMarketIcon, kTagBadgeText, kTagBadgeBackground}) {
    if (auto mark = titlelabel_->viewWithTag(tag); mark && mark != titlelabel_) mark->setHidden(true);
  }
}

std::shared_ptr<Label> QMXUIBaseTitleViewOld::titleLine(int64_t tag) {
  const double w = nn(titlelabel_->frame().width());
  const double h = nn(titlelabel_->frame().height());
  const bool first = tag == kTagFirstLine;
  const Rect frame = first ? Rect(0, 0, w, 2 * h / 3) : Rect(0, 2 * h / 3, w, h / 3);
  auto line = taggedIn<Label>(*titlelabel_, tag);
  if (line && line.get() != titlelabel_.get()) {
    line->setFrame(frame);
    return line;
  }
  line = barLabel(frame, regular(first ? 17 : 11), TextAlignment::Center);
  line->setTag(tag);
  line->setAdjustsFontSizeToFitWidth(true);
  if (!first) line->setTextColor(Color::lightText());
  titlelabel_->addSubview(line);
  return line;
}

void QMXUIBaseTitleViewOld::showTwoLines(const std::string& first, const std::string& second) {
  auto top = titleLine(kTagFirstLine);
  auto bottom = titleLine(kTagSecondLine);
  top->setText(first);
  bottom->setText(second);
  top->setHidden(false);
  bottom->setHidden(false);
}

void QMXUIBaseTitleViewOld::layoutStockTitle() {
  Label& title = *titlelabel_;
  const double w = nn(title.frame().width());
  const double h = nn(title.frame().height());
  auto first = titleLine(kTagFirstLine);

  // The status is read, never written back: the host's value holds for every layout.
  int64_t status = nStatus_;
  std::string iconName;
  double iconWidth = 0;
  double badgeWidth = 0;
  if (nStockType_ > 0) {
    const bool hongKong = MakeHKMarket(static_cast<int32_t>(nStockType_));
    if (hongKong) {
      iconName = "QMXHKIcon.png";
      iconWidth = std::trunc(std::min(h / 3, 12.0));
    } else {
      if ((status & 0xF000) || (status & 0x0F00)) {
        iconName = "QMXRZRQIcon.png";
        iconWidth = std::trunc(std::min(h / 3, 12.0));
      }
      // Buy and sell marks are for Hong Kong stocks only.
      status = 0;
    }
    if (status > 0) badgeWidth = 30;
  }

  const double codeWidth = std::trunc(
      platform::TextMeasurer::current()->sizeOfLine(nsStockCode().value_or(""), regular(11)).width);
  const double total = iconWidth > 0 || badgeWidth > 0 ? codeWidth + 5 + iconWidth + 5 + badgeWidth : codeWidth;
  auto second = titleLine(kTagSecondLine);
  second->setFrame(Rect((w - total) / 2, 2 * h / 3, nn(codeWidth), h / 3));

  auto icon = taggedIn<ImageView>(title, kTagMarketIcon);
  auto badgeText = taggedIn<Label>(title, kTagBadgeText);
  auto badgeBack = title.viewWithTag(kTagBadgeBackground);
  bool badgeShown = false;
  if (nStockType_ > 0) {
    const Rect line = second->frame();
    const double iw = std::min(iconWidth, 12.0);
    const double ih = std::min(iconWidth, 9.0);
    const Rect iconFrame(line.minX() + line.width() + 5, line.minY() + (line.height() - ih) / 2, nn(iw), nn(ih));
    if (!icon) {
      icon = View::create<ImageView>(iconFrame);
      icon->setTag(kTagMarketIcon);
      title.addSubview(icon);
    } else {
      icon->setFrame(iconFrame);
    }
    icon->setImage(iconName.empty() ? nullptr : imageQmxNamed(iconName));

    if (status > 0) {
      const Rect badge(iconFrame.minX() + iconWidth + 5, iconFrame.minY(), nn(badgeWidth), iconFrame.height());
      const Font badgeFont = bold(9);
      if (!badgeBack) {
        badgeBack = View::create(badge);
        badgeBack->setTag(kTagBadgeBackground);
        badgeBack->setBackgroundColor(colorWithQmxRGBStr("187,46,37"));
        title.addSubview(badgeBack);
      } else {
        badgeBack->setFrame(badge);
      }
      const double lineHeight = platform::TextMeasurer::current()->lineHeight(badgeFont);
      const Rect textFrame = badge.offsetBy(0, (badge.height() - lineHeight) / 2);
      if (!badgeText) {
        badgeText = View::create<Label>(textFrame);
        badgeText->setTag(kTagBadgeText);
        badgeText->layer().setCornerRadius(2);
        badgeText->setBackgroundColor(Color::clear());
        badgeText->setAdjustsFontSizeToFitWidth(true);
        badgeText->setFont(badgeFont);
        badgeText->setTextColor(colorWithQmxRGBStr("254,226,142"));
        badgeText->setTextAlignment(TextAlignment::Center);
        badgeText->setText("可买卖");
        title.addSubview(badgeText);
      } else {
        badgeText->setFrame(textFrame);
      }
      const bool buy = (status & 0x000F) != 0;
      const bool sell = (status & 0x00F0) != 0;
      const bool margin = (status & 0xFF00) != 0;
      badgeShown = buy || sell || margin;
      if (buy && sell) {
        badgeText->setText("可买卖");
      } else if (buy) {
        badgeText->setText("可买");
      } else if (sell) {
        badgeText->setText("可卖");
      } else if (margin) {
        badgeText->setText("");
      }
    }
  }
  // A status of no known group shows no badge rather than a stale one.
  if (icon) icon->setHidden(nStockType_ <= 0);
  if (badgeText) badgeText->setHidden(!badgeShown);
  if (badgeBack) badgeBack->setHidden(!badgeShown);

  const std::string code = nsStockCode().value_or("");
  if (!nsStockName_.empty() || !code.empty()) {
    first->setText(nsStockName_);
    second->setText(code);
    first->setHidden(false);
    second->setHidden(false);
  } else {
    title.setText(nsTitle_);
    first->setHidden(true);
    second->setHidden(true);
    title.setHidden(false);
  }
}

void QMXUIBaseTitleViewOld::layoutMiddle(const Rect& r, int middle, int right) {
  const Rect t = titlelabel_ ? titlelabel_->frame() : Rect();
  const std::shared_ptr<Object> owner = pDelegate();
  auto leftArrow = taggedIn<Button>(*this, kTagArrowLeft);
  auto rightButton = taggedIn<Button>(*this, kTagArrowRight);
  auto tapLeft = secondBtn();
  auto tapRight = thirdBtn();
  const auto makeTap = [this](std::weak_ptr<Button>& member) {
    auto tap = customButton();
    tap->setContentMode(platform::ContentMode::Center);
    member = tap;
    addSubview(tap);
    return tap;
  };
  const auto makeTagged = [this](int64_t tag, const std::shared_ptr<const Image>& image) {
    auto button = customButton();
    button->setTag(tag);
    button->setContentMode(platform::ContentMode::Center);
    setQmxImage(*button, image);
    addSubview(button);
    return button;
  };

  if (middle == 0x10) {
    const auto leftImage = imageQmxNamed("QMXArrow_Left.png");
    if (!leftArrow) leftArrow = makeTagged(kTagArrowLeft, leftImage);
    const double aw = nn(leftArrow->frame().width() > 0 ? leftArrow->frame().width()
                                                        : imageSizeOr(leftImage, {}).width);
    leftArrow->setFrame(Rect(t.minX() - aw, t.minY(), aw, t.height()));
    if (!tapLeft) tapLeft = makeTap(secondBtn_);
    tapLeft->setFrame(Rect(t.minX() - aw, t.minY(), nn(aw + t.width() / 2), t.height()));

    // The right arrow's tag is shared with the edit-my-stocks button: take the arrow's
    // picture and width back when that button held it.
    const auto rightImage = imageQmxNamed("QMXArrow_Right.png");
    if (!rightButton) rightButton = makeTagged(kTagArrowRight, rightImage);
    if (middle_ != Middle::Stepping) setQmxImage(*rightButton, rightImage);
    const double bw = nn(middle_ == Middle::Stepping && rightButton->frame().width() > 0
                             ? rightButton->frame().width()
                             : imageSizeOr(rightImage, rightButton->frame().size).width);
    rightButton->setFrame(Rect(t.minX() + t.width(), t.minY(), bw, t.height()));
    if (!tapRight) tapRight = makeTap(thirdBtn_);
    tapRight->setTag(0);
    tapRight->setFrame(Rect(t.minX() + t.width() / 2, t.minY(), nn(t.width() / 2 + bw), t.height()));

    for (Button* b : {leftArrow.get(), tapLeft.get(), rightButton.get(), tapRight.get()}) {
      clearActions(*b);
      b->setHidden(false);
    }
    bindOwner(*tapLeft, owner, "OnBtnPreStock:");
    bindOwner(*leftArrow, owner, "OnBtnPreStock:");
    bindOwner(*tapRight, owner, "OnBtnNextStock:");
    bindOwner(*rightButton, owner, "OnBtnNextStock:");
    middle_ = Middle::Stepping;
    return;
  }

  // Stepping controls never stay behind a type that does not step.
  if (leftArrow) leftArrow->setHidden(true);
  if (tapLeft) tapLeft->setHidden(true);

  if (middle == 0x40) {
    Rect e = t;
    const auto image = imageQmxNamed("QMXEditUserStock.png");
    if (image && image->size().height > 0) {
      e = Rect(t.minX(), t.minY() + (t.height() - image->size().height) / 2, image->size().width, image->size().height);
    }
    if (!rightButton) {
      e.size.width = imageSizeOr(image, {}).width;
      rightButton = makeTagged(kTagArrowRight, image);
    } else {
      if (middle_ != Middle::Editing) setQmxImage(*rightButton, image);
      e.size.width = image ? image->size().width : rightButton->frame().width();
    }
    e.size.width = nn(e.width());
    const bool rightEdge = QMXCSystermConfig::valueOf(&QMXCSystermConfig::bNSearchFunc) || right == 0;
    e.origin.x = rightEdge ? r.width() - e.width() - 5 : t.minX() + t.width() - 15;
    rightButton->setFrame(e);
    if (!tapRight) tapRight = makeTap(thirdBtn_);
    tapRight->setTag(kTagEditArea);
    tapRight->setFrame(e);
    for (Button* b : {rightButton.get(), tapRight.get()}) {
      clearActions(*b);
      b->setHidden(false);
    }
    bindOwner(*tapRight, owner, "OnBtnEditUserStock:");
    bindOwner(*rightButton, owner, "OnBtnEditUserStock:");
    middle_ = Middle::Editing;
    return;
  }

  if (tapRight) tapRight->setHidden(true);
  if (rightButton) rightButton->setHidden(true);
  middle_ = Middle::None;
}

void QMXUIBaseTitleViewOld::layoutRight(const Rect& r, int right) {
  struct Role {
    int value;
    const char* image;
    Size fallback;
    bool fixedSize;
    const char* title;
    double fontSize;
    int64_t tag;
    const char* action;
    bool toOwner;
    bool remake;
  };
  static const Role kRoles[] = {
      {0x100, "QMXnavbarsearch.png", {48, 30}, false, "", 0, kTagRightButton, "OnBtnSearch:", false, false},
      {0x200, "QMXAddButton.png", {48, 30}, false, "", 0, kTagRightButton, "OnBtnAddStock:", false, false},
      {0x300, "QMXNoAccount.png", {48, 30}, false, "", 14, kTagAccount, "OnBtnUserInfo:", false, false},
      {0x400, "QMXTabButtonBg.png", {48, 30}, true, "设置", 0, 0, "OnSetButton:", false, true},
      {0x500, "QMXFuncButtonBg.png", {45, 44}, true, "功能", 13, 0, "onFunction:", false, true},
      {0x800, "QMXReturnBack.png", {48, 30}, false, "", 0, kTagRightButton, "OnReturnBack", true, false},
  };
  const Role* role = nullptr;
  for (const Role& candidate : kRoles) {
    if (candidate.value == right) role = &candidate;
  }
  if (!role) {
    if (fourthBtn_) fourthBtn_->setHidden(true);
    return;
  }
  // The switch that turns the search off leaves the right button as it is.
  if ((right == 0x100 || right == 0x200) && QMXCSystermConfig::valueOf(&QMXCSystermConfig::bNSearchFunc)) return;

  if (role->remake && fourthBtn_) {
    fourthBtn_->removeFromSuperview();
    fourthBtn_.reset();
  }
  if (!fourthBtn_) {
    fourthBtn_ = customButton();
    fourthBtn_->setShowsTouchWhenHighlighted(true);
    addSubview(fourthBtn_);
  }
  Button& button = *fourthBtn_;
  const auto image = imageQmxNamed(role->image);
  const Size s = role->fixedSize ? role->fallback : imageSizeOr(image, role->fallback);
  button.setFrame(Rect(r.width() - s.width - 5, r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height)));
  // A button kept from another right value takes this value's picture, tag and action.
  clearActions(button);
  setQmxBackgroundImage(button, image);
  setQmxTitle(button, role->title);
  if (role->fontSize > 0) button.setFont(regular(role->fontSize));
  button.setTag(role->tag);
  if (role->toOwner) {
    bindOwner(button, pDelegate(), role->action);
  } else {
    button.addTarget(self(), role->action, ControlEvent::TouchUpInside);
  }
  button.setHidden(false);
}

std::shared_ptr<Button> QMXUIBaseTitleViewOld::reportBackButton(const Rect& r) {
  const auto image = imageQmxNamed(nType_ == 0x102 ? "QMXLogo.png" : "QMXnavbarbackbg.png");
  const Size s = imageSizeOr(image, {51, 30});
  const Rect frame(r.minX() + 5, r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height));
  if (auto existing = viewWithTag(kTagBack); existing && existing.get() != this) {
    existing->setFrame(frame);
    return std::dynamic_pointer_cast<Button>(existing);
  }
  auto button = customButton();
  setQmxBackgroundImage(*button, image);
  button->setFrame(frame);
  button->setTag(kTagBack);
  if (nType_ != 0x102) {
    if (auto owner = pDelegate()) button->addTarget(owner, "OnReturnBack", ControlEvent::TouchUpInside);
  }
  addSubview(button);
  return button;
}

std::shared_ptr<Button> QMXUIBaseTitleViewOld::searchButtonAt(const Rect& r, bool addStock) {
  const auto image = imageQmxNamed(addStock ? "QMXAddButton.png" : "QMXnavbarsearch.png");
  const Size s = imageSizeOr(image, {48, 30});
  const Rect frame(r.width() - s.width - 5, r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height));
  if (auto existing = viewWithTag(kTagRightButton); existing && existing.get() != this) {
    existing->setFrame(frame);
    return std::dynamic_pointer_cast<Button>(existing);
  }
  auto button = customButton();
  button->setTag(kTagRightButton);
  setQmxBackgroundImage(*button, image);
  button->setFrame(frame);
  if (addStock) {
    if (auto owner = pDelegate()) button->addTarget(owner, "OnBtnAddStock:", ControlEvent::TouchUpInside);
  } else {
    button->addTarget(self(), "OnBtnSearch:", ControlEvent::TouchUpInside);
  }
  addSubview(button);
  return button;
}

void QMXUIBaseTitleViewOld::DealWithReportTitle_iphone(const Rect& rect) {
  reportBackButton(rect);
  const Rect frame(rect.minX() + (rect.width() - 150) / 2, rect.minY() + (rect.height() - 30) / 2, 150, 30);
  if (auto created = placeReportTitle(frame, TextAlignment::Center)) created->setAdjustsFontSizeToFitWidth(true);
  if (bShowSearchBar_) searchButtonAt(rect, nType_ == 0x201);
}

std::shared_ptr<Label> QMXUIBaseTitleViewOld::placeReportTitle(const Rect& frame, TextAlignment alignment) {
  if (auto label = viewWithTag(kTagReportTitle); label && label.get() != this) {
    label->setFrame(frame);
    return nullptr;
  }
  auto created = barLabel(frame, bold(18), alignment);
  created->setText(nsTitle_);
  created->setTag(kTagReportTitle);
  addSubview(created);
  return created;
}

void QMXUIBaseTitleViewOld::DealWithDetailTitle_iphone(const Rect& rect) {
  reportBackButton(rect);
  if (nType_ == 0x2111) {
    const Rect frame(rect.minX() + (rect.width() - 160) / 2, rect.minY() + (rect.height() - 35) / 2, 160, 35);
    auto label = taggedIn<Label>(*this, kTagDetailTitle);
    if (label && label.get() != static_cast<View*>(this)) {
      label->setFrame(frame);
    } else {
      label = barLabel(frame, bold(19), TextAlignment::Center);
      label->setAdjustsFontSizeToFitWidth(true);
      label->setTag(kTagDetailTitle);
      addSubview(label);
    }
    label->setText(nsStockName_ + " " + nsStockCode().value_or(""));
    const Rect l = label->frame();
    const std::shared_ptr<Object> owner = pDelegate();
    for (const bool left : {true, false}) {
      const auto image = imageQmxNamed(left ? "QMXArrow_Left.png" : "QMXArrow_Right.png");
      const double w = imageSizeOr(image, {}).width;
      const Rect arrowFrame(left ? l.minX() - (w + 5) : l.minX() + l.width() + 5, l.minY(), nn(2 * w), l.height());
      const int64_t tag = left ? kTagArrowLeft : kTagArrowRight;
      if (auto existing = viewWithTag(tag); existing && existing.get() != this) {
        existing->setFrame(arrowFrame);
        continue;
      }
      auto arrow = customButton();
      arrow->setContentMode(platform::ContentMode::Center);
      setQmxImage(*arrow, image);
      arrow->setTag(tag);
      arrow->setFrame(arrowFrame);
      if (owner) arrow->addTarget(owner, left ? "OnBtnPreStock:" : "OnBtnNextStock:", ControlEvent::TouchUpInside);
      addSubview(arrow);
    }
  }
  if (bShowSearchBar_) searchButtonAt(rect, false);
}

// ---- tablet layout ----

void QMXUIBaseTitleViewOld::setNType(int type) {
  nType_ = type;
  if (isPad()) {
    setTitleType_iPad(type);
    return;
  }
  // The detail layout's views shown or hidden by the whole type; 4371 is that layout's
  // full-screen button here, so it follows the table like the others.
  struct Row {
    int type;
    bool back, detailTitle, leftArrow, rightArrow, edit;
  };
  static const Row kRows[] = {
      {0x2001, false, true, false, false, false},
      {0x101, false, false, false, false, false},
      {0x501, false, false, false, false, false},
      {0x2111, true, true, true, true, false},
      {0x104, true, true, true, true, true},
  };
  for (const Row& row : kRows) {
    if (row.type != type) continue;
    showTagged(*this, kTagBack, row.back);
    showTagged(*this, kTagDetailTitle, row.detailTitle);
    showTagged(*this, kTagArrowLeft, row.leftArrow);
    showTagged(*this, kTagArrowRight, row.rightArrow);
    showTagged(*this, kTagEditButton, row.edit);
  }
}

void QMXUIBaseTitleViewOld::setTitleType_iPad(int type) {
  Rect r = bounds();
  if (r.isEmpty()) return;
  if (platform::Environment::current().systemMajorVersion() >= 7) {
    r = Rect(r.minX(), r.minY() + 20, r.width(), nn(r.height() - 20));
  }
  const std::shared_ptr<Object> owner = pDelegate();

  const int left = type & 0xF;
  if (left > 0) {
    if (!firstBtn_) {
      firstBtn_ = customButton();
      firstBtn_->setShowsTouchWhenHighlighted(true);
      addSubview(firstBtn_);
    }
    firstBtn_->setHidden(false);
    Button& button = *firstBtn_;
    button.setFrame(Rect(5, r.minY() + 6, 51, 30));
    if (left == 4) {
      clearActions(button);
      setQmxBackgroundImage(button, imageQmxNamed("QMXNavButtonBG.png"));
      button.setFont(regular(14));
      setQmxTitle(button, "编辑");
      setQmxTitleColor(button, Color::whiteColor());
      button.setTag(0);
      button.addTarget(self(), "OnEditUserStock:", ControlEvent::TouchUpInside);
      button.setContentMode(platform::ContentMode::Center);
    } else if (left == 1 || left == 2) {
      clearActions(button);
      const auto image = imageQmxNamed(left == 1 ? "QMXnavbarbackbg.png" : "QMXLogo.png");
      const Size s = imageSizeOr(image, {51, 30});
      button.setFrame(Rect(5, r.minY() + (r.height() - s.height) / 2, nn(s.width), nn(s.height)));
      setQmxBackgroundImage(button, image);
      setQmxTitle(button, "");
      if (left == 1) {
        button.setTag(kTagBack);
        bindOwner(button, owner, "OnReturnBack");
      } else {
        button.setTag(0);
        button.addTarget(self(), "OnContactUS:", ControlEvent::TouchUpInside);
      }
    } else {
      button.setHidden(true);
    }
  } else if (firstBtn_) {
    firstBtn_->setHidden(true);
  }

  const Rect leftPart(r.minX(), r.minY(), nn(nLeftViewWidth_), r.height());
  auto leftTitle = leftTitlelabel();
  if (leftTitle) {
    leftTitle->setFrame(leftPart);
  } else if (nLeftViewWidth_ > 0) {
    leftTitle = barLabel(leftPart, bold(18), TextAlignment::Center);
    leftTitle->setAdjustsFontSizeToFitWidth(true);
    leftTitlelabel_ = leftTitle;
    addSubview(leftTitle);
  }
  if (leftTitle) {
    leftTitle->setText(nsTitle_);
    leftTitle->setHidden(false);
  }

  const int leftPartGroup = type & 0xF0000;
  auto full = fullBtn();
  if (leftPartGroup > 0) {
    if (!full) {
      full = customButton();
      full->setShowsTouchWhenHighlighted(true);
      fullBtn_ = full;
      addSubview(full);
    }
    full->setHidden(false);
  }
  if (leftPartGroup == 0x10000) {
    full->setContentMode(platform::ContentMode::Center);
    clearActions(*full);
    if (owner) full->addTarget(owner, "OnBtnFullScreen:", ControlEvent::TouchUpInside);
    placeFullScreenButton(*full, leftPart, r.minY(), r.height());
    full->setHidden(false);
  } else {
    // The left-part title shows only together with the full-screen button.
    if (full) full->setHidden(true);
    if (leftTitle) leftTitle->setHidden(true);
  }

  const int title = type & 0xF000;
  const Rect titleRect(r.minX() + (r.width() - 160) / 2, r.minY() + (r.height() - 35) / 2, 160, 35);
  if (title == 0x1000 || title == 0x2000) {
    if (titlelabel_) {
      titlelabel_->setFrame(titleRect);
    } else {
      titlelabel_ = barLabel(titleRect, bold(18), TextAlignment::Center);
      titlelabel_->setAdjustsFontSizeToFitWidth(true);
      addSubview(titlelabel_);
    }
    titlelabel_->setHidden(false);
    const std::string code = nsStockCode().value_or("");
    if (title == 0x2000 && (!nsStockName_.empty() || !code.empty())) {
      titlelabel_->setText(nsStockName_ + " " + code);
    } else {
      titlelabel_->setText(nsTitle_);
    }
  } else if (titlelabel_) {
    titlelabel_->setHidden(true);
  }

  auto previous = secondBtn();
  auto next = thirdBtn();
  if ((type & 0xF0) == 0x10) {
    const Rect tf = titlelabel_ ? titlelabel_->frame() : Rect();
    const auto leftImage = imageQmxNamed("QMXArrow_Left.png");
    const auto rightImage = imageQmxNamed("QMXArrow_Right.png");
    const double aw = imageSizeOr(leftImage, {}).width;
    const double bw = imageSizeOr(rightImage, {}).width;
    for (const bool isLeft : {true, false}) {
      auto& member = isLeft ? secondBtn_ : thirdBtn_;
      auto button = member.lock();
      if (!button) {
        button = customButton();
        button->setShowsTouchWhenHighlighted(true);
        button->setContentMode(platform::ContentMode::Center);
        setQmxImage(*button, isLeft ? leftImage : rightImage);
        member = button;
        addSubview(button);
      }
      button->setFrame(isLeft ? Rect(tf.minX() - 5 - aw, tf.minY(), 2 * aw, tf.height())
                              : Rect(tf.minX() + tf.width() + 5, tf.minY(), 2 * bw, tf.height()));
      clearActions(*button);
      bindOwner(*button, owner, isLeft ? "OnBtnPreStock:" : "OnBtnNextStock:");
      button->setHidden(false);
    }
  } else {
    if (previous) previous->setHidden(true);
    if (next) next->setHidden(true);
  }

  const int right = type & 0xF00;
  if (right == 0x100 || right == 0x200) {
    if (!bShowSearchBar_) return;
    const double x = r.width() - 160 - 15 - (bHasCloseBtn_ ? 40 : 0);
    const Rect searchRect(x, r.minY() + (r.height() - 28) / 2, 160, 28);
    if (pSearchBar_) {
      pSearchBar_->setFrame(searchRect);
    } else {
      pSearchBar_ = makeSearchBar(searchRect, true);
    }
    pSearchBar_->setHidden(false);
  } else if (pSearchBar_) {
    pSearchBar_->setHidden(!bShowSearchBar_);
  }
}

void QMXUIBaseTitleViewOld::placeFullScreenButton(Button& button, const Rect& leftPart, double y, double height) {
  const auto image = imageQmxNamed("QMXFullScreenBtn.png");
  if (image) {
    const Size s = image->size();
    button.setFrame(Rect(leftPart.minX() + leftPart.width() - s.width - 10, y + (height - s.height) / 2, s.width, s.height));
  } else {
    button.setFrame(Rect(leftPart.minX() + leftPart.width() - 40, y, 44, nn(height)));
  }
  setQmxImage(button, image);
}

std::shared_ptr<SearchBar> QMXUIBaseTitleViewOld::makeSearchBar(const Rect& rect, bool translucent) {
  auto bar = View::create<SearchBar>(rect);
  bar->setAutocorrectionType(platform::AutocorrectionType::No);
  bar->setAutocapitalizationType(platform::AutocapitalizationType::None);
  bar->setPlaceholder(std::string(kSearchPlaceholder));
  bar->setDelegate(std::static_pointer_cast<QMXUIBaseTitleViewOld>(shared_from_this()));
  // Only the field shows over the title bar: the bar's own background is made clear.
  if (translucent && platform::Environment::current().systemMajorVersion() >= 7) bar->setTranslucent(true);
  bar->setTintColor(Color::clear());
  bar->setBarTintColor(Color::clear());
  bar->setBackgroundImage(qmxCreateImageWithColor(Color::clear()));
  addSubview(bar);
  return bar;
}

void QMXUIBaseTitleViewOld::DealWithReportTitle(const Rect& rect) {
  DealSearchBar(rect);
  placeReportTitle(Rect(rect.minX() + (rect.width() - 150) / 2, rect.minY() + (rect.height() - 30) / 2, 150, 30),
                   TextAlignment::Center);
}

void QMXUIBaseTitleViewOld::DealWithDetailTitle(const Rect& rect) {
  DealSearchBar(rect);
  const std::shared_ptr<Object> owner = pDelegate();
  if (nType_ == 0x104) {
    const Rect frame(rect.minX() + 5, rect.minY() + 6, 50, 32);
    if (auto edit = viewWithTag(kTagEditButton); edit && edit.get() != this) {
      edit->setFrame(frame);
    } else {
      auto button = customButton();
      button->setFrame(frame);
      button->setTag(kTagEditButton);
      button->setShowsTouchWhenHighlighted(true);
      setQmxBackgroundImage(*button, imageQmxNamed("QMXNavButtonBG.png"));
      button->setFont(regular(14));
      setQmxTitle(*button, "编辑");
      setQmxTitleColor(*button, Color::whiteColor());
      button->addTarget(self(), "OnEditUserStock:", ControlEvent::TouchUpInside);
      button->setContentMode(platform::ContentMode::Center);
      addSubview(button);
    }
  }

  const Rect leftPart(rect.minX(), rect.minY(), nn(nLeftViewWidth_), rect.height());
  placeReportTitle(leftPart, TextAlignment::Center);

  // The left group's back button carries the same tag: it stays the back button, and
  // the full-screen button is a view of its own.
  std::shared_ptr<Button> full;
  for (const auto& sub : subviews()) {
    if (sub->tag() == kTagBack && sub != firstBtn_) full = std::dynamic_pointer_cast<Button>(sub);
    if (full) break;
  }
  if (!full) {
    full = customButton();
    full->setTag(kTagBack);
    full->setContentMode(platform::ContentMode::Center);
    if (owner) full->addTarget(owner, "OnBtnFullScreen:", ControlEvent::TouchUpInside);
    addSubview(full);
  }
  placeFullScreenButton(*full, leftPart, rect.minY(), rect.height());

  const Rect titleRect(rect.minX() + (rect.width() - 200) / 2, rect.minY() + (rect.height() - 35) / 2, 200, 35);
  auto stock = taggedIn<Label>(*this, kTagDetailTitle);
  if (stock) {
    stock->setFrame(titleRect);
  } else {
    stock = barLabel(titleRect, bold(18), TextAlignment::Center);
    stock->setAdjustsFontSizeToFitWidth(true);
    stock->setTag(kTagDetailTitle);
    addSubview(stock);
  }
  stock->setText(nsStockName_ + " " + nsStockCode().value_or(""));

  for (const bool left : {true, false}) {
    const auto image = imageQmxNamed(left ? "QMXArrow_Left.png" : "QMXArrow_Right.png");
    const double w = imageSizeOr(image, {}).width;
    const Rect frame = left ? Rect(titleRect.minX() - 5 - w, titleRect.minY(), 2 * w, titleRect.height())
                            : Rect(titleRect.minX() + titleRect.width() + 5, titleRect.minY(), 2 * w, titleRect.height());
    const int64_t tag = left ? kTagArrowLeft : kTagArrowRight;
    if (auto existing = viewWithTag(tag); existing && existing.get() != this) {
      existing->setFrame(frame);
      continue;
    }
    auto arrow = customButton();
    arrow->setTag(tag);
    arrow->setContentMode(platform::ContentMode::Center);
    setQmxImage(*arrow, image);
    arrow->setFrame(frame);
    if (owner) arrow->addTarget(owner, left ? "OnBtnPreStock:" : "OnBtnNextStock:", ControlEvent::TouchUpInside);
    addSubview(arrow);
  }
}

void QMXUIBaseTitleViewOld::DealWithDefaultTitle(const Rect& rect) {
  placeReportTitle(rect.offsetBy(20, 0), TextAlignment::Left);
}

void QMXUIBaseTitleViewOld::DealSearchBar(const Rect& rect) {
  if (!bShowSearchBar_) return;
  // The x is taken from the width alone, as the report and detail forms place it.
  const double x = rect.width() - 160 - 15 - (bHasCloseBtn_ ? 40 : 0);
  const Rect searchRect(x, rect.minY() + (rect.height() - 28) / 2, 160, 28);
  if (pSearchBar_) {
    pSearchBar_->setFrame(searchRect);
  } else {
    pSearchBar_ = makeSearchBar(searchRect, false);
  }
}

// ---- content ----

void QMXUIBaseTitleViewOld::setTitle(const std::string& title) {
  nsTitle_ = title;
  if (isPad()) {
    if (auto left = leftTitlelabel(); left && !left->isHidden()) {
      left->setText(title);
    } else if (titlelabel_) {
      titlelabel_->setText(title);
    }
    return;
  }
  if (nType_ == 0x4000 || nType_ == 0x4100) {
    if (auto iv = imageView()) {
      if (auto image = imageQmxNamed("QMXMainTitleEx.png")) {
        const Rect f = iv->frame();
        const Size s = image->size();
        iv->setFrame(Rect(f.minX() + (f.width() - s.width) / 2, f.minY() + (f.height() - s.height) / 2, s.width, s.height));
        iv->setImage(image);
      }
    }
  }
  showTitleText(title);
}

void QMXUIBaseTitleViewOld::setCurrentStockInfo(const std::string& code, const std::optional<std::string>& name) {
  setNsStockCode(code);
  if (name && !name->empty()) {
    const std::vector<std::string> parts = split(*name, ".");
    nsStockName_ = parts.size() < 2 ? *name : parts[1];
  }
  setFrame(frame());
}

void QMXUIBaseTitleViewOld::setStockDetailInfo(int64_t stockType, int64_t status) {
  nStockType_ = stockType;
  nStatus_ = status;
  setFrame(frame());
}

std::shared_ptr<Image> QMXUIBaseTitleViewOld::imageWithColor(const Color& color) {
  return Image::withColor(color, Size{1, 1}, 1);
}

// ---- actions ----

void QMXUIBaseTitleViewOld::sendCommand(int64_t command) {
  const std::shared_ptr<Object> owner = pDelegate();
  if (!owner || !platform::responds(owner, "OnToolbarMenuClick:")) return;
  auto button = customButton();
  button->setTag(command);
  platform::perform(owner, "OnToolbarMenuClick:", platform::objectArg(button));
}

void QMXUIBaseTitleViewOld::OnSetButton(const std::shared_ptr<Object>& sender) {
  if (isPad()) return;
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnSetButton:")) platform::perform(owner, "OnSetButton:", platform::objectArg(sender));
}

void QMXUIBaseTitleViewOld::onFunction(const std::shared_ptr<Object>& sender) {
  (void)sender;
  if (isPad()) return;
  sendCommand(kCmdFunction);
}

void QMXUIBaseTitleViewOld::OnEditUserStock(const std::shared_ptr<Object>& sender) {
  (void)sender;
  sendCommand(kCmdEdit);
}

void QMXUIBaseTitleViewOld::OnReportMarket(const std::shared_ptr<Object>& sender) {
  (void)sender;
  sendCommand(kCmdMarket);
}

void QMXUIBaseTitleViewOld::OnBtnSearch(const std::shared_ptr<Object>& sender) {
  if (isPad()) return;
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnToolbarMenuClick:")) {
    platform::perform(owner, "OnToolbarMenuClick:", platform::objectArg(sender));
  }
}

void QMXUIBaseTitleViewOld::OnBtnUserInfo(const std::shared_ptr<Object>& sender) { OnBtnSearch(sender); }

void QMXUIBaseTitleViewOld::OnBtnEditUserStock(const std::shared_ptr<Object>& sender) { OnBtnSearch(sender); }

void QMXUIBaseTitleViewOld::OnBtnAddStock(const std::shared_ptr<Object>& sender) {
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnBtnAddStock:")) {
    platform::perform(owner, "OnBtnAddStock:", platform::objectArg(sender));
  }
}

void QMXUIBaseTitleViewOld::OnBtnClose() {
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnBtnClose")) platform::perform(owner, "OnBtnClose");
}

void QMXUIBaseTitleViewOld::OnContactUS(const std::shared_ptr<Object>& sender) {
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnContactUS:")) {
    platform::perform(owner, "OnContactUS:", platform::objectArg(sender));
    return;
  }
  sendCommand(kCmdContact);
}

bool QMXUIBaseTitleViewOld::searchBarShouldBeginEditing(SearchBar& searchBar) {
  const std::shared_ptr<Object> owner = pDelegate();
  if (owner && platform::responds(owner, "OnToolbarMenuClick:")) {
    platform::perform(owner, "OnIpadSearchStock:", platform::objectArg(searchBar.shared_from_this()));
  }
  return false;
}

void QMXUIBaseTitleViewOld::searchBarSearchButtonClicked(SearchBar& searchBar) { (void)searchBar; }
