/*
 * Shows a help image in a window of its own and remembers in a list file which screen classes have
 * had theirs. The class operation checks and writes the record, then hands over to
 * qmxShowHelperViewNow, which makes the window and the image view through their accessors. A tap
 * or qmxHelperViewDismiss starts the fade, and finishDismiss drops both objects when it ends. The
 * generation count ties each fade to the show it belongs to, so a show that comes during a fade
 * keeps its window.
 */
#include "Vantel/foundation/qmxUIHelperImageView.h"

#include <mutex>

#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxListFile.h"
#include "Vantel/foundation/qmxNoticeRotation.h"
#include "platform/core/Bundle.h"
#include "platform/core/Text.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"

using platform::Color;
using platform::Dictionary;
using platform::Rect;

namespace {

constexpr std::string_view kVersionKey = "qmxVersion";

std::string runningVersion() {
  return platform::Bundle::main()->objectForInfoDictionaryKey("CFBundleVersion").stringOrEmpty();
}

Rect screenRect() { return Rect({0, 0}, platform::Environment::current().screenSize); }

// A record of another bundle version counts as empty; one without a version is kept.
bool isOfAnotherVersion(const Dictionary& record) {
  const auto* version = record.find(kVersionKey);
  return version && !platform::equalsIgnoringCase(version->description(), runningVersion());
}

}  // namespace

std::shared_ptr<qmxUIHelperImageView> qmxUIHelperImageView::getShareInstance() {
  static std::shared_ptr<qmxUIHelperImageView> shared;
  static std::once_flag once;
  std::call_once(once, [] { shared = View::create<qmxUIHelperImageView>(screenRect()); });
  return shared;
}

void qmxUIHelperImageView::init(const Rect& frame) {
  View::init(frame);
  setBackgroundColor(Color::clear());
  setAlpha(0.8f);
  setUserInteractionEnabled(true);
  if (auto record = GetDictByListName(kRecordListName); record && isOfAnotherVersion(*record)) {
    const Dictionary empty;
    SetDictByListName(&empty, kRecordListName);
  }
}

void qmxUIHelperImageView::qmxShowHelperView(std::string_view imageName, std::string_view className) {
  if (imageName.empty() || className.empty()) return;
  auto shared = getShareInstance();
  Dictionary record = GetDictByListName(kRecordListName).value_or(Dictionary());
  // The version is checked on every call, not only when the shared view is made: a process
  // whose first screens were all recorded by the previous version shows their help again.
  if (isOfAnotherVersion(record)) record.clear();
  // An empty record is either new or was just cleared, so the version goes in before the first
  // class name. A filled record without a version stays without one.
  if (record.empty()) record.set(std::string(kVersionKey), runningVersion());
  if (qmxObjectForKey(record, className)) return;
  record.set(std::string(className), "1");
  SetDictByListName(&record, kRecordListName);
  shared->qmxShowHelperViewNow(imageName, className);
}

void qmxUIHelperImageView::qmxHelperViewDismiss() { getShareInstance()->qmxDismiss(); }

const std::shared_ptr<platform::Window>& qmxUIHelperImageView::overlaywindow() {
  if (overlaywindow_) return overlaywindow_;
  overlaywindow_ = View::create<platform::Window>(screenRect());
  overlaywindow_->setWindowLevel(platform::kWindowLevelAlert);
  overlaywindow_->setBackgroundColor(Color::clear());
  overlaywindow_->setUserInteractionEnabled(true);
  overlaywindow_->setTransform(platform::AffineTransform::rotation(rotation()));
  overlaywindow_->setBounds(Rect({0, 0}, rotatedSize()));
  // The flag outlives the window: each close drops the window, but the shared view goes on
  // observing, and a second registration would handle every turn twice.
  if (!observingRotation_) {
    observingRotation_ = true;
    platform::NotificationCenter::defaultCenter().addObserver<qmxUIHelperImageView>(
        sharedAs<qmxUIHelperImageView>(),
        std::string(platform::kApplicationDidChangeStatusBarOrientationNotification), nullptr,
        [](qmxUIHelperImageView& view, const platform::Notification& n) { view.handleRoration(n); });
  }
  return overlaywindow_;
}

const std::shared_ptr<platform::ImageView>& qmxUIHelperImageView::pImageView() {
  if (pImageView_) return pImageView_;
  pImageView_ = View::create<platform::ImageView>(screenRect());
  // Attached only when the window exists already, so overlaywindow() has to be called before
  // pImageView() for the image to appear.
  if (overlaywindow_) overlaywindow_->addSubview(pImageView_);
  return pImageView_;
}

double qmxUIHelperImageView::rotation() const {
  return qmxNoticeRotation(platform::Environment::current().statusBarOrientation);
}

platform::Size qmxUIHelperImageView::rotatedSize() const {
  return qmxNoticeRotatedSize(platform::Environment::current());
}

void qmxUIHelperImageView::qmxShowHelperViewNow(std::string_view imageName, std::string_view className) {
  (void)className;
  auto image = imageQmxNamed(imageName);
  // Leaves before the count changes, so a missing image does not stop a fade that is under way.
  if (!image) return;
  // Makes the end of any fade still running out of date. If a close took count 1 and this show
  // makes it 2, finishDismiss(1) returns without touching the window.
  ++generation_;
  const auto& window = overlaywindow();
  // The window now holds this view while this view holds the window; finishDismiss breaks that
  // cycle.
  if (!superview()) window->addSubview(sharedAs<qmxUIHelperImageView>());
  const auto& imageView = pImageView();
  window->setHidden(false);
  imageView->setHidden(false);
  // A new image view has the screen's frame, so an image as wide as the screen keeps that frame
  // and gets no grey behind it.
  if (image->size().width == imageView->frame().width()) {
    window->setBackgroundColor(Color::clear());
  } else {
    window->setBackgroundColor(Color::gray().withAlpha(0.5));
    const Rect screen = screenRect();
    const platform::Size size = image->size();
    // Gives the view the image's size. On a 320 by 480 screen a 200 by 100 image starts at 60,
    // 190; the centre set next then decides the place.
    imageView->setFrame(Rect((screen.width() - size.width) / 2, screen.origin.y + (screen.height() - size.height) / 2,
                             size.width, size.height));
    // The window's own centre, which is the screen's also when it is turned.
    imageView->setCenter({window->bounds().midX(), window->bounds().midY()});
  }
  imageView->setImage(image);
  // An image view reused during a fade has alpha 0 already, and this brings it back.
  platform::Animation::animate(kFadeSeconds, [&] { imageView->setAlpha(1); });
  setNeedsDisplay();
}

void qmxUIHelperImageView::qmxDismiss() {
  // Taken from the fields, since the accessors would make a window and an image view just to fade
  // them.
  auto imageView = pImageView_;
  auto window = overlaywindow_;
  std::weak_ptr<qmxUIHelperImageView> weak = sharedAs<qmxUIHelperImageView>();
  const uint64_t generation = generation_;
  platform::Animation::animate(
      kFadeSeconds,
      [&] {
        if (imageView) imageView->setAlpha(0);
        if (window) window->setBackgroundColor(Color::clear());
      },
      [weak, generation](bool) {
        if (auto self = weak.lock()) self->finishDismiss(generation);
      });
}

void qmxUIHelperImageView::finishDismiss(uint64_t generation) {
  // Help shown while this one faded out stays on screen.
  if (generation != generation_) return;
  if (pImageView_) pImageView_->removeFromSuperview();
  pImageView_.reset();
  if (overlaywindow_) {
    overlaywindow_->setHidden(true);
    // Without a superview the next show adds this view to its new window; left attached, it would
    // be skipped there.
    if (superview() == overlaywindow_) removeFromSuperview();
  }
  overlaywindow_.reset();
}

void qmxUIHelperImageView::handleRoration(const platform::Notification& notification) {
  (void)notification;
  // Nothing to turn between shows: the next window takes the rotation in force when it is made.
  if (!overlaywindow_) return;
  auto window = overlaywindow_;
  platform::Animation::animate(kqmxStatusBarRotationDuration, [&] {
    window->setTransform(platform::AffineTransform::rotation(rotation()));
    window->setBounds(Rect({0, 0}, rotatedSize()));
  });
}

void qmxUIHelperImageView::touchesEnded(const platform::Touches& touches) {
  (void)touches;
  qmxDismiss();
}
