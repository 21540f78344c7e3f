/*
 * Puts a page engine inside a scroll view and carries events between the two. init builds the
 * chain of web view, scroll view and document view; the web view owns the page, and the document
 * only knows it weakly. Touches arrive at the document view, which turns them into scroll drags or
 * page taps. Page events come back through the callbacks set in connectPage and go on to the
 * delegate, the resource hooks or methods found by name. When the layout or content changes,
 * pageContentChanged measures the page again and resizes the document to fit.
 */
#include "platform/ui/WebView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/ui/Context.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace {

// The page's drawing surface: as wide as the scroll view, as tall as the laid-out page. A
// finger that moves drags the scroll view; one that lifts where it went down is a tap on the
// page, at the place the laid-out page has there (its own coordinates are the page's, the
// scroll offset included).
class WebDocumentView : public View {
 public:
  QMX_VIEW(WebDocumentView, View)

  // A finger that moves less than this is still a tap.
  static constexpr double kTapSlop = 8;
  // A release later than this after the last move carries no speed.
  static constexpr double kVelocityWindow = 0.1;

  void setPage(std::weak_ptr<WebPage> page) { page_ = std::move(page); }
  void drawRect(Context& context, const Rect& rect) const override {
    View::drawRect(context, rect);
    // Only the part the scroll view shows is drawn: a long page costs one screen a frame.
    std::optional<Rect> visible;
    // The document's frame starts at 0,0 in the scroll view, so the scroll view's bounds can be
    // used here without conversion.
    if (auto scroller = superview()) visible = scroller->bounds().intersection(rect);
    if (auto page = page_.lock()) page->draw(context, bounds(), visible);
  }

  void touchesBegan(const Touches& touches) override {
    if (touches.empty()) return;
    // Window coordinates, because a drag moves this view under the finger and local points would
    // shift with it.
    start_ = last_ = touches.front().windowLocation;
    moveTime_ = Clock::shared().now();
    velocity_ = {};
    moved_ = false;
    dragging_ = false;
  }

  void touchesMoved(const Touches& touches) override {
    if (touches.empty()) return;
    const Point p = touches.front().windowLocation;
    // A move of 3 across and 4 down is 5 points and still a tap; 6 and 8 make 10 and start a drag.
    // moved_ then stays set, so coming back to the start is no tap, even when beginDragging
    // refuses.
    if (!moved_ && std::hypot(p.x - start_.x, p.y - start_.y) > kTapSlop) {
      moved_ = true;
      if (auto scroller = scrollView()) dragging_ = scroller->beginDragging();
    }
    const Clock::TimePoint now = Clock::shared().now();
    const double dt = Clock::toSeconds(now - moveTime_);
    const Point step{p.x - last_.x, p.y - last_.y};
    // The speed is the offset's, opposite in sign to the finger's: a step of -20 in 0.02 s gives
    // +1000 points a second. Two moves at the same instant give zero instead of a division by
    // zero.
    velocity_ = dt > 0 ? Point{-step.x / dt, -step.y / dt} : Point{};
    moveTime_ = now;
    last_ = p;
    if (dragging_) {
      // The step counts from the last event, not from the start: after moves to 5 and then 12
      // points, only the last 7 are dragged.
      if (auto scroller = scrollView()) scroller->dragBy(Point{0, step.y});
    }
  }

  void touchesEnded(const Touches& touches) override {
    if (dragging_) {
      dragging_ = false;
      // A finger that rests before lifting sends no moves, so velocity_ would still hold the old
      // speed; past the window the drag ends without any.
      const bool fresh = Clock::toSeconds(Clock::shared().now() - moveTime_) <= kVelocityWindow;
      if (auto scroller = scrollView()) scroller->endDragging(fresh ? Point{0, velocity_.y} : Point{});
      return;
    }
    if (moved_ || touches.empty()) return;
    const std::shared_ptr<View> keep = sharedView();  // the page's handlers may close the view
    if (auto page = page_.lock()) page->tap(touches.front().locationIn(this), bounds().width());
  }

  void touchesCancelled(const Touches& touches) override {
    (void)touches;
    if (dragging_) {
      dragging_ = false;
      if (auto scroller = scrollView()) scroller->endDragging(Point{});
    }
    // Keeps an end that follows the cancel from counting as a tap; the next touchesBegan clears
    // it.
    moved_ = true;
  }

 protected:
  WebDocumentView() = default;

 private:
  // Null once this view is out of its scroll view, so callers test the result each time.
  std::shared_ptr<ScrollView> scrollView() const { return std::dynamic_pointer_cast<ScrollView>(superview()); }

  std::weak_ptr<WebPage> page_;
  Point start_;
  Point last_;
  Point velocity_;
  Clock::TimePoint moveTime_{};
  bool moved_ = false;
  bool dragging_ = false;
};

}  // namespace

WebView::~WebView() {
  // page_ is null when init never ran. Otherwise the weak links made in connectPage no longer lock
  // by now, so a callback fired from stopLoading does nothing here.
  if (!page_) return;
  // The engine may still hold queued work; nothing of it may reach a view that is gone.
  page_->stopLoading();
  page_->shouldStartLoad = nullptr;
  page_->onLoadStart = nullptr;
  page_->onLoadFinish = nullptr;
  page_->onLoadFail = nullptr;
  page_->onResourceStart = nullptr;
  page_->onResourceFinish = nullptr;
  page_->onResourceFail = nullptr;
  page_->onAlert = nullptr;
  page_->onConfirm = nullptr;
  page_->onContentChanged = nullptr;
}

void WebView::addMethod(std::string selector, MethodRegistry::Method method) {
  MethodRegistry::shared().addMethod(staticClassName(), std::move(selector), std::move(method));
}

void WebView::init(const Rect& frame) {
  View::init(frame);
  page_ = WebPage::create();
  scrollView_ = View::create<ScrollView>(Rect(0, 0, frame.width(), frame.height()));
  scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  auto document = View::create<WebDocumentView>(Rect(0, 0, frame.width(), frame.height()));
  document->setPage(page_);
  documentView_ = document;
  scrollView_->addSubview(documentView_);
  addSubview(scrollView_);
  // Last, because the callbacks use scrollView_ and documentView_ without a check.
  connectPage();
}

void WebView::connectPage() {
  // Weak, since the view owns the page and a strong capture would keep both alive for good. Each
  // callback locks it for its whole run, so a delegate that lets go of the view cannot destroy it
  // midway.
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(sharedView());
  page_->shouldStartLoad = [weak](const WebRequest& request, WebNavigationType type) {
    auto self = weak.lock();
    if (!self) return false;
    auto delegate = self->delegate();
    return !delegate || delegate->webView_shouldStartLoadWithRequest_navigationType(*self, request, type);
  };
  page_->onLoadStart = [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate()) delegate->webViewDidStartLoad(*self);
  };
  page_->onLoadFinish = [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The content size is brought up to date before the scroll to the fragment, and the delegate
    // comes last, so an offset it sets is not overwritten.
    self->pageContentChanged();
    self->scrollToFragment();
    if (auto delegate = self->delegate()) delegate->webViewDidFinishLoad(*self);
  };
  page_->onLoadFail = [weak](const WebError& error) {
    auto self = weak.lock();
    // A delegate may thus hear a start with neither a finish nor a failure after it.
    if (!self || error.code == WebError::kCancelled) return;
    if (auto delegate = self->delegate()) delegate->webView_didFailLoadWithError(*self, error);
  };
  page_->onResourceStart = [weak](const WebPage::Resource& resource) {
    if (auto self = weak.lock()) self->resourceDidStart(resource);
  };
  page_->onResourceFinish = [weak](const WebPage::Resource& resource) {
    if (auto self = weak.lock()) self->resourceDidFinish(resource);
  };
  page_->onResourceFail = [weak](const WebPage::Resource& resource, const WebError& error) {
    if (auto self = weak.lock()) self->resourceDidFail(resource, error);
  };
  page_->onAlert = [weak](const std::string& message) {
    if (auto self = weak.lock()) perform(self.get(), kAlertMethod, Value(message), std::any());
  };
  page_->onConfirm = [weak](const std::string& message) {
    auto self = weak.lock();
    if (!self || !responds(self.get(), kConfirmMethod)) return false;
    // The page gets its answer from the return value, so the method has to decide before it
    // returns.
    return anyValue(perform(self.get(), kConfirmMethod, Value(message), std::any())).boolValue();
  };
  page_->onContentChanged = [weak] {
    if (auto self = weak.lock()) self->pageContentChanged();
  };
}

void WebView::layoutSubviews() {
  View::layoutSubviews();
  // The page's height depends on the width it is laid out at, so a new size means measuring again.
  pageContentChanged();
}

void WebView::pageContentChanged() {
  const double width = scrollView_->bounds().width();
  const Size content = page_->contentSize(width);
  // The document fills at least the visible height, while the scroll range keeps the page's real
  // height. In a 480-point view, a page of 200 gets a document of 480 and a content size of 200;
  // one of 900.2 gets 901 and 900.2.
  const double height = std::max(content.height, scrollView_->bounds().height());
  documentView_->setFrame(Rect(0, 0, width, std::ceil(height)));
  documentView_->setNeedsDisplay();
  scrollView_->setContentSize(Size{width, content.height});
}

void WebView::scrollToFragment() {
  const std::string url = page_->url();
  const size_t hash = url.find('#');
  if (hash == std::string::npos) return;
  const std::string fragment = url.substr(hash + 1);
  const double width = scrollView_->bounds().width();
  // The furthest offset that still fills the view: a 1000-point page in a 480-point view stops at
  // 520, so an element at 700 scrolls to 520 and one at 300 to 300. A name the page lacks leaves
  // the offset alone.
  const double bottom = std::max(0.0, page_->contentSize(width).height - scrollView_->bounds().height());
  // Tested before the lookup, so "top" means the page's start even if an element bears that name.
  if (fragment.empty() || fragment == "top") {
    scrollView_->setContentOffset({0, 0});
    return;
  }
  if (const auto frame = page_->frameOfElement(fragment, width)) {
    scrollView_->setContentOffset({0, std::clamp(frame->minY(), 0.0, bottom)});
  }
}

void WebView::loadRequest(WebRequest request) { page_->loadRequest(std::move(request)); }

void WebView::loadHTMLString(std::string html, std::string baseUrl) {
  page_->loadHTMLString(std::move(html), std::move(baseUrl));
}

void WebView::stopLoading() { page_->stopLoading(); }
void WebView::reload() { page_->reload(); }
bool WebView::isLoading() const { return page_->isLoading(); }
bool WebView::canGoBack() const { return page_->canGoBack(); }
bool WebView::canGoForward() const { return page_->canGoForward(); }
void WebView::goBack() { page_->goBack(); }
void WebView::goForward() { page_->goForward(); }
const WebRequest& WebView::request() const { return page_->request(); }

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  return page_->evaluateScript(script);
}

}  // namespace platform
