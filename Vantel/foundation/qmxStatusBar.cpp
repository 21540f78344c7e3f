/*
 * Drives the one banner from request to close. A class operation stores the position in the shared
 * view and calls showWithStatus, which stops the old timers, raises generation_, builds whichever
 * parts are missing and arms the first scroll step. The position has to be set first, because the
 * frames, the font and the close button depend on it. Time-out, tap, close button and the last
 * scroll step all end in qmxDismiss; after its fade finishDismiss takes the window down, unless
 * generation_ has moved on.
 */
#include "Vantel/foundation/qmxStatusBar.h"

#include <cmath>
#include <mutex>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxUINavigationController.h"
#include "Vantel/foundation/qmxNoticeRotation.h"
#include "platform/core/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"

using platform::Color;
using platform::Rect;

namespace {

// Text colour until a banner sets its own.
Color defaultTextColor() { return Color::rgba(191.0 / 255, 191.0 / 255, 191.0 / 255, 1); }

// The banner's window. It covers the screen, but takes only the touches of the close
// button and of the text: it asks the banner for every other one, and the banner gives it
// to the application below.
class qmxStatusBarWindow : public platform::Window {
 public:
  QMX_VIEW(qmxStatusBarWindow, platform::Window)

  std::weak_ptr<qmxStatusBar> banner;
  std::weak_ptr<platform::Button> closeButton;

  // The button is tested first because the banner's own hitTest knows only the text and the
  // application's window. A banner that is not in this window is not asked.
  std::shared_ptr<platform::View> hitTest(platform::Point point) override {
    auto hit = Window::hitTest(point);
    auto button = closeButton.lock();
    if (hit && button && (hit == button || hit->isDescendantOf(button.get()))) return hit;
    auto owner = banner.lock();
    if (!owner || owner->superview().get() != this) return nullptr;
    return owner->hitTest(owner->convertPointFrom(point, this));
  }

 protected:
  qmxStatusBarWindow() = default;
};

}  // namespace

std::shared_ptr<qmxStatusBar> qmxStatusBar::sharedView() {
  static std::shared_ptr<qmxStatusBar> shared;
  static std::once_flag once;
  std::call_once(once, [] { shared = View::create<qmxStatusBar>(Rect({0, 0}, platform::Environment::current().screenSize)); });
  return shared;
}

void qmxStatusBar::init(const Rect& frame) {
  View::init(frame);
  setUserInteractionEnabled(true);
  setBackgroundColor(Color::clear());
  // Nothing here raises this alpha again. What the user sees, the band with its text and the
  // button, is added to the window beside this view, not to the view itself.
  setAlpha(0);
  setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
}

// ---- class operations ----

void qmxStatusBar::qmxShowMessageInStatus(std::string_view text) {
  auto bar = sharedView();
  bar->setNPosition(0);
  bar->showWithStatus(text, Color::black(), defaultTextColor());
}

void qmxStatusBar::qmxShowMessageInStatusBar(std::string_view text, const Color& bgColor, const Color& txtColor,
                                             double fTimeOut, std::weak_ptr<qmxStatusBarDelegate> delegate,
                                             int32_t nPosition) {
  auto bar = sharedView();
  bar->setQmxDelegate(std::move(delegate));
  bar->setNPosition(nPosition);
  bar->showWithStatus(text, bgColor, txtColor);
  // Armed after showWithStatus, which cancels both timers and would drop a time-out set earlier.
  if (fTimeOut > 0) bar->scheduleTimeOut(fTimeOut);
}

void qmxStatusBar::qmxShowPushInfoInStatusBar(const platform::Dictionary& userInfo, const Color& bgColor,
                                              const Color& txtColor, double fTimeOut,
                                              std::weak_ptr<qmxStatusBarDelegate> delegate, int32_t nPosition) {
  auto bar = sharedView();
  bar->setQmxDelegate(std::move(delegate));
  bar->setNPosition(nPosition);
  bar->setQmxUserInfo(userInfo);
  std::string text;
  if (const auto* aps = userInfo["aps"].asDictionary()) {
    const platform::Value& alert = (*aps)["alert"];
    if (!alert.isNull()) text = alert.description();
  }
  bar->showWithStatus(text, bgColor, txtColor);
  if (fTimeOut > 0) bar->scheduleTimeOut(fTimeOut);
}

void qmxStatusBar::dismiss() { sharedView()->qmxDismiss(); }

// ---- parts ----

double qmxStatusBar::rotation() const {
  return qmxNoticeRotation(platform::Environment::current().statusBarOrientation);
}

platform::Size qmxStatusBar::rotatedSize() const { return qmxNoticeRotatedSize(platform::Environment::current()); }

Rect qmxStatusBar::barFrame() const {
  const platform::Size size = rotatedSize();
  if (nPosition_ != 1) return Rect(0, 0, size.width, kTopBarHeight);
  // The bottom of the current screen; with no screen to go by, the bottom of the window.
  double bottom = size.height;
  if (auto nav = g_navigationController.get()) {
    if (auto top = nav->topViewController()) {
      // A view ending at 480 puts the band at y 445. Before system 7, 20 points are added first,
      // so a view ending at 460 gives the same 445.
      bottom = top->view()->frame().maxY();
      if (platform::Environment::current().systemVersionNumber() < 7) bottom += 20;
    }
  }
  return Rect(0, bottom - kBottomBarHeight, size.width, kBottomBarHeight);
}

Rect qmxStatusBar::closeButtonFrame() const {
  // Reads the band as it stands, so the band's frame has to be set before the button's. With a
  // width of 320 and a band at y 445 the button lands at x 285, y 410.
  const double barY = topBar_ ? topBar_->frame().origin.y : barFrame().origin.y;
  return Rect(rotatedSize().width - kCloseButtonSide, barY - kCloseButtonSide, kCloseButtonSide, kCloseButtonSide);
}

// Runs again after each close, as finishDismiss drops the window. Angle and size are taken here
// because handleRoration acts only on a window that already exists.
const std::shared_ptr<platform::Window>& qmxStatusBar::overlayWindow() {
  if (overlayWindow_) return overlayWindow_;
  const platform::Environment env = platform::Environment::current();
  auto window = View::create<qmxStatusBarWindow>(Rect({0, 0}, env.screenSize));
  window->banner = sharedAs<qmxStatusBar>();
  window->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  window->setBackgroundColor(Color::clear());
  window->setUserInteractionEnabled(true);
  window->setWindowLevel(platform::kWindowLevelStatusBar);
  window->setTransform(platform::AffineTransform::rotation(rotation()));
  window->setBounds(Rect({0, 0}, rotatedSize()));
  overlayWindow_ = window;
  // The flag keeps a rebuilt window from registering the banner a second time.
  if (!observingRotation_) {
    observingRotation_ = true;
    platform::NotificationCenter::defaultCenter().addObserver<qmxStatusBar>(
        sharedAs<qmxStatusBar>(), std::string(platform::kApplicationDidChangeStatusBarOrientationNotification),
        nullptr, [](qmxStatusBar& bar, const platform::Notification& n) { bar.handleRoration(n); });
  }
  return overlayWindow_;
}

// An existing band is returned with the frame it has, which is why showWithStatus sets the frame
// again.
const std::shared_ptr<platform::View>& qmxStatusBar::topBar() {
  if (topBar_) return topBar_;
  topBar_ = View::create(barFrame());
  overlayWindow()->addSubview(topBar_);
  return topBar_;
}

const std::shared_ptr<qmxUITextViewStatusBar>& qmxStatusBar::stringLabel() {
  if (!stringLabel_) {
    stringLabel_ = View::create<qmxUITextViewStatusBar>();
    stringLabel_->setQmxDelegate(sharedAs<qmxStatusBar>());
    stringLabel_->setEditable(false);
    stringLabel_->setTextColor(defaultTextColor());
    stringLabel_->setBackgroundColor(Color::clear());
    stringLabel_->setTextAlignment(platform::TextAlignment::Left);
    // Chosen once: the first banner's position fixes the size for good.
    stringLabel_->setFont(platform::Font::named(g_nsFontName.get(), nPosition_ == 1 ? 15 : 14));
  }
  // The text view outlives its band, so after a close it has to be put into the new one.
  if (!stringLabel_->superview()) topBar()->addSubview(stringLabel_);
  return stringLabel_;
}

// For a position other than 1 the result is null even while a button from an earlier banner is
// alive, so showWithStatus looks at pBtnClick_ itself to hide that one.
std::shared_ptr<platform::Button> qmxStatusBar::pBtnClick() {
  if (nPosition_ != 1) return nullptr;
  if (auto button = pBtnClick_.lock()) return button;
  auto button = View::create<platform::Button>(closeButtonFrame());
  button->setBackgroundImage(imageQmxNamed("qmxPushCloseBtn.png"), platform::ControlState::Normal);
  std::weak_ptr<qmxStatusBar> weak = sharedAs<qmxStatusBar>();
  button->addAction(
      [weak](platform::Control&) {
        if (auto bar = weak.lock()) bar->qmxDismiss();
      },
      platform::ControlEvent::TouchUpInside);
  overlayWindow()->addSubview(button);
  if (auto window = std::dynamic_pointer_cast<qmxStatusBarWindow>(overlayWindow_)) window->closeButton = button;
  pBtnClick_ = button;
  return button;
}

// ---- showing, scrolling, closing ----

void qmxStatusBar::cancelPendingSteps() {
  if (tickTimer_) tickTimer_->invalidate();
  tickTimer_.reset();
  if (timeOutTimer_) timeOutTimer_->invalidate();
  timeOutTimer_.reset();
}

void qmxStatusBar::scheduleTimeOut(double seconds) {
  if (timeOutTimer_) timeOutTimer_->invalidate();
  timeOutTimer_.reset();
  if (seconds <= 0) return;
  std::weak_ptr<qmxStatusBar> weak = sharedAs<qmxStatusBar>();
  timeOutTimer_ = platform::Timer::performAfter(seconds, [weak] {
    if (auto bar = weak.lock()) bar->qmxDismiss();
  });
}

void qmxStatusBar::showWithStatus(std::string_view text, const Color& barColor, const Color& textColor) {
  if (text.empty()) return;
  cancelPendingSteps();
  // If banner 3 is still fading when this one arrives, the count becomes 4 and finishDismiss(3)
  // returns without touching the parts now in use again.
  ++generation_;
  const auto& window = overlayWindow();
  if (!superview()) window->addSubview(sharedAs<qmxStatusBar>());
  window->setHidden(false);
  const auto& bar = topBar();
  // The band may be left from a banner with another position, and closeButtonFrame() below reads
  // its y.
  bar->setFrame(barFrame());
  bar->setHidden(false);
  bar->setBackgroundColor(barColor);
  if (auto button = pBtnClick()) {
    button->setFrame(closeButtonFrame());
    button->setHidden(false);
  } else if (auto left = pBtnClick_.lock()) {
    left->setHidden(true);
  }

  const auto& label = stringLabel();
  const double line = label->font().lineHeight();
  const Rect band = bar->bounds();
  // Centres a single line: 16 points in the 20-point band give y 2. The view is one line high, so
  // the rest of a longer text waits for onTick to scroll it in.
  label->setFrame(Rect(0, (band.height() - line) / 2, band.width(), line));
  label->setContentOffset({0, 0});
  label->setContentInset({-8, 0, 0, 0});
  label->setAlpha(1);
  label->setHidden(false);
  label->setText(std::string(text));
  label->setTextColor(textColor);
  // The text may still carry the fade-out of the banner before.
  label->layer().removeAllAnimations();

  std::weak_ptr<qmxStatusBar> weak = sharedAs<qmxStatusBar>();
  tickTimer_ = platform::Timer::performAfter(kLineSeconds, [weak] {
    if (auto self = weak.lock()) self->onTick();
  });
  platform::Animation::animate(kFadeSeconds, [&] { label->setAlpha(1); });
  setNeedsDisplay();
}

void qmxStatusBar::onTick() {
  tickTimer_.reset();
  if (!stringLabel_) return;
  auto label = stringLabel_;
  // At least a point a step, so a text in a font of no height still runs out.
  const double line = std::max(1.0, std::floor(label->font().lineHeight()));
  const double y = label->contentOffset().y + line;
  const double h = label->contentSize().height;
  // y is where the next line would begin. With 16-point lines and a content height of 40, the
  // first step scrolls to 16, leaving 24; the second would reach 32 with 8 left, less than a line,
  // so the banner closes instead.
  if (std::abs(y) >= h || line > std::abs(std::abs(y) - h)) {
    qmxDismiss();
    return;
  }
  label->setContentOffset({label->contentOffset().x, y}, true);
  std::weak_ptr<qmxStatusBar> weak = sharedAs<qmxStatusBar>();
  tickTimer_ = platform::Timer::performAfter(kLineSeconds, [weak] {
    if (auto self = weak.lock()) self->onTick();
  });
}

// Only the text fades; band, button and window stay until finishDismiss. The generation is copied
// now so that the end of the fade can be matched to this banner. A second close during the fade
// leads to a second finishDismiss, which finds the parts already gone.
void qmxStatusBar::qmxDismiss() {
  qmxDelegate_.reset();
  cancelPendingSteps();
  auto label = stringLabel_;
  std::weak_ptr<qmxStatusBar> weak = sharedAs<qmxStatusBar>();
  const uint64_t generation = generation_;
  platform::Animation::animate(
      kFadeSeconds,
      [&] {
        if (label) label->setAlpha(0);
      },
      [weak, generation](bool) {
        if (auto self = weak.lock()) self->finishDismiss(generation);
      });
}

void qmxStatusBar::finishDismiss(uint64_t generation) {
  // A banner shown while this one faded out keeps its window, band, button and delegate.
  if (generation != generation_) return;
  if (topBar_) topBar_->removeFromSuperview();
  topBar_.reset();
  if (auto button = pBtnClick_.lock()) button->removeFromSuperview();
  pBtnClick_.reset();
  if (overlayWindow_) {
    overlayWindow_->setHidden(true);
    // showWithStatus adds the banner only when it has no superview, so it must leave the old
    // window here.
    removeFromSuperview();
  }
  overlayWindow_.reset();
  qmxDelegate_.reset();
}

// ---- touches and rotation ----

void qmxStatusBar::qmxStatusBarClicked(const std::shared_ptr<platform::Object>& sender) {
  (void)sender;
  // The delegate has to be told first, because qmxDismiss clears it.
  if (auto delegate = qmxDelegate()) delegate->qmxStatusBarClicked(sharedAs<qmxStatusBar>());
  qmxDismiss();
}

std::shared_ptr<platform::View> qmxStatusBar::hitTest(platform::Point point) {
  if (stringLabel_ && stringLabel_->window() && stringLabel_->window() == window()) {
    const platform::Point inText = stringLabel_->convertPointFrom(point, this);
    if (stringLabel_->pointInside(inText)) {
      if (auto hit = stringLabel_->hitTest(inText)) return hit;
    }
  }
  auto own = window();
  auto key = platform::Window::keyWindow();
  // If the banner's window were the key window, asking it would lead back into this method without
  // end.
  if (!key || key == own) return nullptr;
  // The banner's window may be turned, so the point goes through screen coordinates on its way
  // into the key window.
  platform::Point screen = convertPointTo(point, nullptr);
  if (own) screen = own->convertToSuperview(screen);
  return key->hitTest(key->convertFromSuperview(screen));
}

void qmxStatusBar::handleRoration(const platform::Notification& notification) {
  (void)notification;
  // The observer outlives the window. A turn with no window ends here, and the next window takes
  // its angle when it is built.
  if (!overlayWindow_) return;
  auto window = overlayWindow_;
  platform::Animation::animate(kqmxStatusBarRotationDuration, [&] {
    // The band is placed before the button, whose y comes from the band's new frame.
    window->setTransform(platform::AffineTransform::rotation(rotation()));
    window->setBounds(Rect({0, 0}, rotatedSize()));
    if (topBar_) topBar_->setFrame(barFrame());
    if (auto button = pBtnClick_.lock(); button && nPosition_ == 1) button->setFrame(closeButtonFrame());
  });
}
