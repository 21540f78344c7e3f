/*
 * Builds a row of image pages, lays them over the key window and plays animated pages by queuing
 * one timer call per frame. Showing runs from showGuide through the slide to guideShown, which
 * starts page 0; later pages start when scrolling comes to rest. Leaving runs from
 * pressEnterButton through hideGuide to guideHidden, which takes the view away. Three fields tie
 * this together: animating_ keeps showing and hiding from overlapping, left_ lets a showing be
 * left once, and nPreIndex_ holds the furthest page reached. Callbacks hold the guide weakly, and
 * queued frames are cancelled whenever the pages are rebuilt or hidden.
 */
#include "Vantel/widgets/PavoGuideViewController.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxUINavigationController.h"
#include "platform/core/Bundle.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/core/Timer.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/GifImage.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace {

// Empty pieces are kept: "a,,b" gives three parts, and an empty text gives one empty part, so the
// result has at least one element.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// The piece after the first dot decides, in any letter case: "intro.GIF" is accepted with base
// "intro". `base` may be null and is written only on success.
bool isGifName(const std::string& name, std::string* base) {
  const std::vector<std::string> parts = splitAt(name, '.');
  if (parts.size() < 2) return false;
  std::string type = parts[1];
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (type != "gif") return false;
  if (base) *base = parts[0];
  return true;
}

// The frames of the page's animated image in the resource bundle's "image" folder.
std::vector<platform::GifFrame> gifFrames(const std::string& base) {
  // A missing bundle, a missing file and an unreadable image all end as an empty list, which the
  // callers take as nothing to play.
  std::shared_ptr<platform::Bundle> resources = platform::Bundle::main()->bundleWithName(g_nsBundlename.get());
  if (!resources) return {};
  const std::string path = resources->pathForResource(base, "gif", "image");
  if (path.empty()) return {};
  return platform::GifImage::fromFile(path).value_or(std::vector<platform::GifFrame>{});
}

// The check box of a tablet's last page, standing on the artwork where it stands on a
// phone: the phone's page is 320 points wide and 20 shorter than the artwork, which it
// fills; the tablet's page shows the artwork scaled by the larger of its two ratios,
// centred. The box grows with the artwork, so it keeps its size beside the label.
void placeOnArtwork(platform::View& box, platform::Size artwork, platform::Size page) {
  // The height must exceed 20 because the code below divides by the height less 20. On a refusal
  // the box keeps the frame it already has.
  if (artwork.width <= 0 || artwork.height <= 20 || page.width <= 0 || page.height <= 0) return;
  // Artwork of 320 x 480 on a page of 768 x 1004: the box centre (87.5, 362.5) becomes about
  // (87.5, 378.3) on the artwork. The scale is max(2.4, 2.09) = 2.4, the artwork overhangs the
  // page by 74 above and below, and the box lands at about (210, 833.8).
  const platform::Rect phone = PavoGuideViewController::kCheckFrame;
  const platform::Point onArtwork{phone.midX() * artwork.width / 320,
                                  phone.midY() * artwork.height / (artwork.height - 20)};
  const double s = std::max(page.width / artwork.width, page.height / artwork.height);
  const platform::Point shown{(page.width - artwork.width * s) / 2 + onArtwork.x * s,
                              (page.height - artwork.height * s) / 2 + onArtwork.y * s};
  // The box is placed by its centre because scaling works about the centre; the transform then
  // enlarges it without moving it.
  box.setCenter(shown);
  box.setTransform(platform::AffineTransform::scale(s, s));
}

}  // namespace

std::shared_ptr<PavoGuideViewController> PavoGuideViewController::sharedGuide() {
  static std::mutex lock;
  // The pointer lives on the heap so that the guide is not destroyed with the other statics at
  // process exit.
  static std::shared_ptr<PavoGuideViewController>* shared = nullptr;  // never freed
  std::lock_guard<std::mutex> guard(lock);
  if (!shared) shared = new std::shared_ptr<PavoGuideViewController>(initWithNibName());
  return *shared;
}

void PavoGuideViewController::show() {
  std::shared_ptr<PavoGuideViewController> guide = sharedGuide();
  // The dots keep the page the guide was left on until the next page change.
  if (guide->pageScroll_) guide->pageScroll_->setContentOffset({0, 0});
  // Does nothing if the guide is already up, so a second show() then only scrolls back to the
  // first page.
  guide->showGuide();
  if (auto navigation = g_navigationController.get()) {
    // The guide is added to the window, not pushed, so the navigation controller does not see the
    // change and the top screen has to be told here.
    if (auto top = navigation->topViewController()) top->viewDidDisappear(false);
  }
}

void PavoGuideViewController::showWithcompletion_(std::function<void()> block) {
  sharedGuide()->blockcomple_ = std::move(block);
  show();
}

void PavoGuideViewController::hide() { sharedGuide()->hideGuide(); }

std::shared_ptr<PavoGuideViewController> PavoGuideViewController::initWithNibName() {
  auto guide = create<PavoGuideViewController>();
  // view() loads the view, and with it buildPages, which paints the root black; white is set after
  // that. A later rebuild makes the root black again.
  guide->view()->setBackgroundColor(platform::Color::whiteColor());
  return guide;
}

PavoGuideViewController::~PavoGuideViewController() { platform::Timer::cancelPerforms(this); }

std::vector<std::string> PavoGuideViewController::defaultImageNames() {
  const bool tall = platform::Environment::current().screenPixelSize() == platform::Size{640, 1136};
  return splitAt(tall ? kTallPageNames : kPageNames, ',');
}

void PavoGuideViewController::setImageNameArray(std::vector<std::string> names) {
  // Must be read before the names are moved away on the next line.
  ownNames_ = !names.empty();
  imageNameArray_ = std::move(names);
  // Before the view is loaded the names are only stored; viewDidLoad builds from them.
  if (isViewLoaded()) buildPages();
}

void PavoGuideViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  buildPages();
}

// Replaces the scroll view and indicator completely, so it can run again for new names. Pending
// frames are cancelled first because they aim at the old image views, and nPreIndex_ is reset so
// that the new pages can play. It starts no animation itself; that waits for guideShown or a
// scroll.
void PavoGuideViewController::buildPages() {
  platform::Timer::cancelPerforms(this);
  if (!ownNames_) imageNameArray_ = defaultImageNames();
  const std::shared_ptr<platform::View>& root = view();
  if (pageScroll_) pageScroll_->removeFromSuperview();
  if (pagecontroll_) pagecontroll_->removeFromSuperview();
  nPreIndex_ = -1;

  const platform::Environment env = platform::Environment::current();
  platform::Rect r = root->bounds();
  // Everything below is laid out in this reduced height: bounds of 320 x 568 give pages of 320 x
  // 548.
  if (env.systemMajorVersion() >= 7) r.size.height -= 20;
  const double W = r.width();
  const double H = r.height();
  const auto pages = static_cast<int64_t>(imageNameArray_.size());
  root->setBackgroundColor(platform::Color::black());

  pageScroll_ = platform::View::create<platform::ScrollView>(r);
  pageScroll_->setPagingEnabled(true);
  pageScroll_->setBackgroundColor(platform::Color::black());
  pageScroll_->setDelegate(std::static_pointer_cast<platform::ScrollViewDelegate>(sharedAs<PavoGuideViewController>()));
  // The content is exactly as wide as the pages together: five pages of 320 give 1600. Page i then
  // starts at offset i * W, which the scroll callbacks rely on.
  pageScroll_->setContentSize({W * static_cast<double>(pages), H});
  pageScroll_->setShowsHorizontalScrollIndicator(false);
  root->addSubview(pageScroll_);

  pagecontroll_ = platform::PageControl::pageControl(platform::Rect((W - 80) / 2, H - 30, 80, 10));
  pagecontroll_->setBackgroundColor(platform::Color::clear());
  pagecontroll_->setNumberOfPages(pages);
  pagecontroll_->setCurrentPage(0);
  if (env.systemMajorVersion() >= 6) {
    pagecontroll_->setPageIndicatorTintColor(platform::Color::gray());
    pagecontroll_->setCurrentPageIndicatorTintColor(platform::Color::black());
  }
  // Touches in the indicator's area go to the scroll view beneath it instead of changing the page
  // here.
  pagecontroll_->setUserInteractionEnabled(false);
  root->addSubview(pagecontroll_);

  // The guide owns the buttons through its views, so a strong reference in their actions would
  // form a cycle and keep it alive.
  std::weak_ptr<PavoGuideViewController> weak = sharedAs<PavoGuideViewController>();
  for (int64_t i = 0; i < pages; ++i) {
    const std::string& name = imageNameArray_[static_cast<size_t>(i)];
    auto page = platform::View::create<platform::ImageView>(platform::Rect(W * static_cast<double>(i), 0, W, H));
    std::shared_ptr<const platform::Image> image = imageQmxNamed(name);
    std::string base;
    // An animated page shows its first frame until it plays.
    if (!image && isGifName(name, &base)) {
      std::vector<platform::GifFrame> frames = gifFrames(base);
      if (!frames.empty()) image = frames.front().image;
    }
    page->setImage(image);
    // A tablet's page is shaped unlike the phone's the artwork is drawn for: it keeps
    // the artwork's proportions and lets the edges beyond the page go.
    if (env.isPad()) page->setContentMode(platform::ContentMode::ScaleAspectFill);
    // didAnimationShow finds the page's image view again by this tag; both places must use the
    // same base.
    page->setTag(i + kPageTagBase);
    page->setUserInteractionEnabled(true);
    pageScroll_->addSubview(page);

    // Only the last page gets the check box and the start button.
    if (i != pages - 1) continue;
    auto check = platform::Button::buttonWithType(platform::ButtonType::Custom);
    check->setFrame(kCheckFrame);
    // Needs the frame set above: placeOnArtwork changes only centre and transform, and keeps the
    // box's size.
    if (env.isPad() && image) placeOnArtwork(*check, image->size(), platform::Size{W, H});
    check->setImage(imageQmxNamed("checkBox_selectCheck"), platform::ControlState::Selected);
    check->setImage(imageQmxNamed("checkBox_blankCheck"), platform::ControlState::Normal);
    check->addAction(
        [weak](platform::Control& sender) {
          if (auto self = weak.lock()) self->pressCheckButton(sender);
        },
        platform::ControlEvent::TouchUpInside);
    check->setSelected(true);
    page->addSubview(check);

    std::shared_ptr<const platform::Image> startImage = imageQmxNamed("qmxStartBtn_nor");
    // Without the button image the button is as wide as the root view and 130 high. With W = 320,
    // H = 548 and an indicator 10 high it stands at (0, 398), since 548 - 130 - 10 - 10 = 398.
    const platform::Size s = startImage ? startImage->size() : platform::Size{root->bounds().width(), 130};
    auto start = platform::Button::buttonWithType(platform::ButtonType::Custom);
    start->setFrame(platform::Rect((W - s.width) / 2, H - s.height - pagecontroll_->frame().height() - 10, s.width,
                                   s.height));
    start->setBackgroundImage(startImage, platform::ControlState::Normal);
    start->setShowsTouchWhenHighlighted(true);
    start->setBackgroundColor(platform::Color::clear());
    start->addAction(
        [weak](platform::Control& sender) {
          if (auto self = weak.lock()) self->pressEnterButton(&sender);
        },
        platform::ControlEvent::TouchUpInside);
    page->addSubview(start);
  }
}

platform::Rect PavoGuideViewController::onscreenFrame() const {
  return platform::Application::shared()->applicationFrame();
}

// The onscreen frame moved by its own height or width, on the side that is the bottom for the
// current orientation. A portrait frame 548 high starts at y = 548; the other coordinate stays as
// it is.
platform::Rect PavoGuideViewController::offscreenFrame() const {
  platform::Rect r = onscreenFrame();
  switch (platform::Application::shared()->statusBarOrientation()) {
    case platform::InterfaceOrientation::Portrait: r.origin.y = r.height(); break;
    case platform::InterfaceOrientation::PortraitUpsideDown: r.origin.y = -r.height(); break;
    case platform::InterfaceOrientation::LandscapeRight: r.origin.x = -r.width(); break;
    case platform::InterfaceOrientation::LandscapeLeft: r.origin.x = r.width(); break;
  }
  return r;
}

std::shared_ptr<platform::Window> PavoGuideViewController::mainWindow() const { return platform::Window::keyWindow(); }

void PavoGuideViewController::showGuide() {
  const std::shared_ptr<platform::View>& v = view();
  // A view that has a superview is already showing. Returning before left_ is cleared keeps a
  // repeated show from letting the same showing be left twice.
  if (animating_ || v->superview()) return;
  std::shared_ptr<platform::Window> window = mainWindow();
  if (!window) return;
  left_ = false;
  // Set before the view enters the window, so the slide starts from outside the screen.
  v->setFrame(offscreenFrame());
  window->addSubview(v);
  animating_ = true;
  std::weak_ptr<PavoGuideViewController> weak = sharedAs<PavoGuideViewController>();
  const platform::Rect target = onscreenFrame();
  platform::Animation::animate(
      kSlideDuration, [&v, target] { v->setFrame(target); },
      [weak](bool) {
        if (auto self = weak.lock()) self->guideShown();
      });
}

void PavoGuideViewController::guideShown() {
  animating_ = false;
  // Forgets the pages reached in an earlier showing, so that animated pages play again.
  nPreIndex_ = -1;
  // Left while sliding in: the hiding that could not start then starts now.
  if (left_) {
    hideGuide();
    return;
  }
  didAnimationShow(0);
}

// Returns without effect during a slide. Only pressEnterButton leaves a trace then, left_, which
// makes guideShown call here again.
void PavoGuideViewController::hideGuide() {
  if (animating_ || !view()->superview()) return;
  animating_ = true;
  platform::Timer::cancelPerforms(this);
  std::weak_ptr<PavoGuideViewController> weak = sharedAs<PavoGuideViewController>();
  platform::Animation::animate(kSlideDuration, [] {}, [weak](bool) {
    if (auto self = weak.lock()) self->guideHidden();
  });
}

void PavoGuideViewController::guideHidden() {
  animating_ = false;
  // Scrolling is still possible while the hide runs and may have queued new frames, so they are
  // cancelled a second time.
  platform::Timer::cancelPerforms(this);
  view()->removeFromSuperview();
}

void PavoGuideViewController::pressCheckButton(platform::Object& button) {
  if (auto* control = dynamic_cast<platform::Control*>(&button)) control->setSelected(!control->isSelected());
}

void PavoGuideViewController::pressEnterButton(platform::Object* sender) {
  (void)sender;
  if (left_) return;
  // Set before anything else, so that a further tap or drag during the hide does not record or
  // call the completion again. Only showGuide clears it.
  left_ = true;
  // May return at once while the guide is sliding in; the defaults and the completion below do not
  // wait for the hide.
  hideGuide();
  std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::standard();
  defaults->set("firstLaunch", platform::Value(false));
  defaults->set("lanuchedVersion", platform::Bundle::main()->objectForInfoDictionaryKey("CFBundleVersion"));
  // The defaults are stored before the host's block runs, so the block can already read them.
  defaults->synchronize();
  if (blockcomple_) {
    // A copy: the block may give the guide a new completion.
    std::function<void()> block = blockcomple_;
    block();
  }
}

void PavoGuideViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) {
  (void)willDecelerate;
  const auto pages = static_cast<int64_t>(imageNameArray_.size());
  const double width = scrollView.frame().width();
  if (pages == 0 || !(width > 0)) return;
  // nPreIndex_ changes only when scrolling comes to rest, so the drag that first brings in the
  // last page does not leave. With five pages of 320, a later drag released beyond offset 1280
  // does.
  if (nPreIndex_ == pages - 1 && scrollView.contentOffset().x > width * static_cast<double>(nPreIndex_)) {
    pressEnterButton(nullptr);
  }
}

void PavoGuideViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  const auto pages = static_cast<int64_t>(imageNameArray_.size());
  if (pages == 0) return;
  const double width = scrollView.frame().width();
  const double x = std::fabs(scrollView.contentOffset().x);
  // Offset 640 at width 320 gives page 2. A zero width or an offset that is not finite gives page
  // 0. The clamp comes before the cast because converting an out-of-range double to an integer is
  // undefined.
  double page = (width > 0 && std::isfinite(x)) ? std::floor(x / width) : 0;
  page = std::clamp(page, 0.0, static_cast<double>(pages - 1));
  const auto p = static_cast<int64_t>(page);
  pagecontroll_->setCurrentPage(p);
  // The indicator follows every page change, but this call ignores pages not beyond the furthest
  // one reached.
  didAnimationShow(p);
}

void PavoGuideViewController::didAnimationShow(int64_t page) {
  if (nPreIndex_ >= page) return;
  // Raised for still pages too, because the drag past the last page depends on it. After a jump
  // from page 0 to page 2, page 1 no longer plays in this showing.
  nPreIndex_ = page;
  if (page < 0 || page >= static_cast<int64_t>(imageNameArray_.size())) return;
  std::string base;
  if (!isGifName(imageNameArray_[static_cast<size_t>(page)], &base)) return;
  auto imageView = std::dynamic_pointer_cast<platform::ImageView>(pageScroll_->viewWithTag(page + kPageTagBase));
  std::vector<platform::GifFrame> frames = gifFrames(base);
  // A single frame needs no timers: buildPages already shows it.
  if (!imageView || frames.size() < 2) return;
  std::weak_ptr<PavoGuideViewController> weak = sharedAs<PavoGuideViewController>();
  std::weak_ptr<platform::ImageView> weakView = imageView;
  // Sums the shortened delays, so each frame appears when its own delay has run out. Delays of 0.3
  // and 0.6 s give 0.1 and 0.3 s.
  double t = 0;
  for (platform::GifFrame& frame : frames) {
    // Three times the speed the file gives.
    t += frame.delay / 3;
    // Passing `this` as the owner is what lets cancelPerforms(this) drop the frames still waiting.
    // The weak references cover a guide or page that is gone by then.
    platform::Timer::performAfter(
        t,
        [weak, weakView, image = std::move(frame.image)] {
          auto self = weak.lock();
          auto view = weakView.lock();
          if (self && view) self->show(view, image);
        },
        this);
  }
}

void PavoGuideViewController::show(const std::shared_ptr<platform::ImageView>& imageView,
                                   std::shared_ptr<const platform::Image> image) {
  if (!imageView) return;
  // The block borrows the arguments by reference, which relies on sync returning only after it has
  // run.
  platform::RunLoop::main().sync([&] { imageView->setImage(std::move(image)); });
}
