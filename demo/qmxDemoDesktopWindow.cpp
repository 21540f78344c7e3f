#include "demo/qmxDemoDesktopWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

// Last: the window system's headers define plain macros (None, Bool, Status) that would
// clash with the platform's names.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

using platform::Point;
using platform::Rect;
using platform::TouchPhase;
using platform::View;

constexpr double kFrameInterval = 1.0 / 60;
// Views may change their drawing without marking themselves; they show within this.
constexpr double kRefreshInterval = 1.0;
// The wheel's drag ends when the wheel has rested this long.
constexpr double kWheelRest = 0.15;
// Points a finger moves for one notch of the wheel (about three lines of text).
constexpr double kWheelStep = 40;
// Room the desktop's window frame and panels take around the window, pixels.
constexpr int kDecorations = 48;
constexpr double kScales[] = {2, 1.5, 1, 0.75, 0.5};

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Order-sensitive mixing of one value into a signature.
void mix(uint64_t& h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

void mix(uint64_t& h, double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  mix(h, bits);
}

void mix(uint64_t& h, const Rect& r) {
  mix(h, r.origin.x);
  mix(h, r.origin.y);
  mix(h, r.size.width);
  mix(h, r.size.height);
}

// The signature of what the renderer would draw of a view: where each shown view lies,
// how it is turned and faded. `marked` learns whether a shown view waits for drawing or
// layout; with `clear` those drawing marks are taken off (the frame just drawn showed them,
// also for views the renderer skipped as out of sight).
void walk(View& view, uint64_t& h, bool& marked, bool clear) {
  mix(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&view)));
  mix(h, static_cast<uint64_t>(view.isHidden()));
  if (view.isHidden() || view.alpha() <= 0) return;
  mix(h, view.frame());
  mix(h, view.bounds());
  mix(h, view.alpha());
  const platform::AffineTransform& t = view.transform();
  for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) mix(h, v);
  if (view.needsDisplay() || view.needsLayout()) marked = true;
  if (clear) view.clearNeedsDisplay();
  const auto& subviews = view.subviews();
  mix(h, static_cast<uint64_t>(subviews.size()));
  for (size_t i = 0; i < subviews.size(); ++i) walk(*subviews[i], h, marked, clear);
}

uint64_t signature(const std::vector<std::shared_ptr<platform::Window>>& windows, bool& marked, bool clear) {
  uint64_t h = 0;
  for (const auto& window : windows) walk(*window, h, marked, clear);
  return h;
}

// The scroll view a wheel over `view` moves: the nearest one up the tree that scrolls along
// the wheel's axis.
std::shared_ptr<platform::ScrollView> scrollViewFor(std::shared_ptr<View> view, bool vertical) {
  for (; view; view = view->superview()) {
    auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(view);
    if (!scroll || !scroll->isScrollEnabled()) continue;
    const Point min = scroll->minContentOffset();
    const Point max = scroll->maxContentOffset();
    const bool moves = vertical ? (max.y > min.y || scroll->alwaysBounceVertical())
                                : (max.x > min.x || scroll->alwaysBounceHorizontal());
    if (moves) return scroll;
  }
  return nullptr;
}

// The window a touch at the screen point goes to: the topmost whose views take it. A touch on
// a window's bare area passes to the windows below (the keyboard's window covers the screen
// but only its keys take touches); the shown window takes what nothing else does.
std::shared_ptr<platform::Window> windowAt(Point point, const std::shared_ptr<platform::Window>& shown) {
  const auto windows = platform::Application::shared()->visibleWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const auto& window = *it;
    if (!window->isUserInteractionEnabled() || window->alpha() < 0.01) continue;
    const Rect f = window->frame();
    const auto hit = window->hitTest(Point{point.x - f.origin.x, point.y - f.origin.y});
    if (hit && hit.get() != window.get()) return window;
  }
  if (shown && !shown->isHidden() && shown->frame().contains(point)) return shown;
  return nullptr;
}

}  // namespace

std::unique_ptr<qmxDemoDesktopWindow> qmxDemoDesktopWindow::open(const std::string& title, platform::Size points,
                                                                 std::string& error, double scale) {
  if (points.width < 1 || points.height < 1) {
    error = "the screen has no size";
    return nullptr;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // Without a desktop SDL would try the console's graphics devices; a demo must not take
  // over a terminal.
  if ((!display || !*display) && (!wayland || !*wayland) && (!driver || !*driver)) {
    error = "DISPLAY is not set";
    return nullptr;
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    error = "a desktop window is already open";
    return nullptr;
  }
  // The frame is drawn by Cairo on the processor anyway: one copy to the screen per frame
  // needs no graphics driver (SDL_RENDER_DRIVER still chooses another).
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  // Nor does the window's own pixel buffer, which SDL would otherwise put on OpenGL.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // Only a desktop's own display servers (SDL_VIDEODRIVER still chooses another).
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display could be opened") + (display && *display ? std::string(" at ") + display : "") +
            " (" + SDL_GetError() + ")";
    return nullptr;
  }

  std::unique_ptr<qmxDemoDesktopWindow> self(new qmxDemoDesktopWindow());
  self->points_ = points;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, 0, 0};
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    scale = kScales[std::size(kScales) - 1];
    for (double s : kScales) {
      if (!known || (points.width * s <= usable.w && points.height * s + kDecorations <= usable.h)) {
        scale = s;
        break;
      }
    }
  }
  self->scale_ = scale;
  const int w = static_cast<int>(std::lround(points.width * scale));
  const int h = static_cast<int>(std::lround(points.height * scale));
  self->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (self->window_) self->renderer_ = SDL_CreateRenderer(self->window_, -1, 0);
  if (!self->renderer_) {
    error = std::string("the window cannot be made (") + SDL_GetError() + ")";
    return nullptr;  // the destructor closes what was opened
  }
  SDL_StartTextInput();
  // Also while the application waits in a nested run of the loop (a modal wait inside a
  // touch handler), the window keeps taking input and drawing: the run loop's timer runs
  // there too. The timer goes before the window does.
  qmxDemoDesktopWindow* raw = self.get();
  self->frameTimer_ = platform::Timer::scheduled(kFrameInterval, true, [raw] { raw->service(); });
  return self;
}

std::string qmxDemoDesktopWindow::noDisplayMessage(const std::string& reason) {
  return "qmxdemo: --window needs a desktop display, and none is available: " + reason +
         ". Run it on a desktop, or without --window to play the session into pictures.";
}

qmxDemoDesktopWindow::~qmxDemoDesktopWindow() {
  if (frameTimer_) frameTimer_->invalidate();
  endWheelDrag();
  if (touching_) touch(TouchPhase::Cancelled, {}, touchTaps_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_StopTextInput();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

void qmxDemoDesktopWindow::show(std::shared_ptr<platform::Window> window) {
  shown_ = std::move(window);
  if (shown_) shown_->makeKeyAndVisible();
  changed_ = true;
}

bool qmxDemoDesktopWindow::pump(double maxSeconds, const std::function<bool()>& done) {
  if (quit_) return false;
  platform::RunLoop& loop = platform::RunLoop::main();
  const auto end = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                            std::chrono::duration<double>(std::max(0.0, maxSeconds)));
  for (;;) {
    service();
    if (quit_) return false;
    if (done && done()) return true;
    const auto now = SteadyClock::now();
    if (now >= end) return true;
    const double slice = std::min(kFrameInterval, secondsBetween(now, end));
    if (done) {
      loop.runUntil(platform::Clock::shared().after(slice), done);
    } else {
      loop.runUntil(platform::Clock::shared().after(slice));
    }
    // On the manual clock an idle loop returns at once; wait for input instead of spinning.
    const double left = slice - secondsBetween(now, SteadyClock::now());
    if (left > 0.002) SDL_WaitEventTimeout(nullptr, static_cast<int>(left * 1000));
  }
}

void qmxDemoDesktopWindow::service() {
  SDL_Event event;
  while (!quit_ && SDL_PollEvent(&event)) handle(event);
  if (quit_) return;
  if (wheelView_.lock() && secondsBetween(lastWheel_, SteadyClock::now()) >= kWheelRest) endWheelDrag();
  drawIfDue();
}

int qmxDemoDesktopWindow::runUntilClosed(const std::function<bool()>& stop) {
  while (pump(3600, stop)) {
    if (stop && stop()) break;
  }
  return 0;
}

Point qmxDemoDesktopWindow::desktopPointOf(Point screenPoint) const {
  return Point{std::round(screenPoint.x * scale_), std::round(screenPoint.y * scale_)};
}

uint64_t qmxDemoDesktopWindow::nativeWindowId() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window_ || !SDL_GetWindowWMInfo(window_, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<uint64_t>(info.info.x11.window);
#endif
  return 0;
}

Point qmxDemoDesktopWindow::screenPointOf(int x, int y) const { return Point{x / scale_, y / scale_}; }

void qmxDemoDesktopWindow::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && touching_) touch(TouchPhase::Cancelled, {}, touchTaps_);
      changed_ = true;  // exposed, resized, shown: draw again
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT || touching_) break;
      endWheelDrag();
      touch(TouchPhase::Began, screenPointOf(event.button.x, event.button.y), std::max<int>(1, event.button.clicks));
      break;
    case SDL_MOUSEMOTION:
      if (touching_ && (event.motion.state & SDL_BUTTON_LMASK)) {
        touch(TouchPhase::Moved, screenPointOf(event.motion.x, event.motion.y), touchTaps_);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT && touching_) {
        touch(TouchPhase::Ended, screenPointOf(event.button.x, event.button.y), touchTaps_);
      }
      break;
    case SDL_MOUSEWHEEL:
      handleWheel(event);
      break;
    case SDL_KEYDOWN:
      handleKey(event);
      break;
    case SDL_TEXTINPUT:
      if (auto* input = dynamic_cast<platform::TextInput*>(platform::Responder::firstResponder().get())) {
        input->insertText(event.text.text);
        changed_ = true;
      }
      break;
    default:
      break;
  }
}

void qmxDemoDesktopWindow::handleKey(const SDL_Event& event) {
  const SDL_Keycode key = event.key.keysym.sym;
  const bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
  if (key == SDLK_ESCAPE || (ctrl && key == SDLK_q)) {
    quit_ = true;
    return;
  }
  // Hold the responder while it works: typing may make it give up the role.
  const auto responder = platform::Responder::firstResponder();
  auto* input = dynamic_cast<platform::TextInput*>(responder.get());
  if (!input) return;
  if (key == SDLK_BACKSPACE) {
    input->deleteBackward();
  } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    if (event.key.repeat) return;
    input->returnKeyPressed();
  } else {
    return;
  }
  changed_ = true;
}

void qmxDemoDesktopWindow::handleWheel(const SDL_Event& event) {
  if (touching_) return;  // the finger already holds the screen
  double dx = event.wheel.preciseX;
  double dy = event.wheel.preciseY;
  if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
    dx = -dx;
    dy = -dy;
  }
  if (dx == 0 && dy == 0) return;
  const bool vertical = std::abs(dy) >= std::abs(dx);
  auto scroll = wheelView_.lock();
  if (!scroll) {
    const Point at = screenPointOf(event.wheel.mouseX, event.wheel.mouseY);
    auto window = windowAt(at, shown_);
    if (!window) return;
    const Rect f = window->frame();
    scroll = scrollViewFor(window->hitTest(Point{at.x - f.origin.x, at.y - f.origin.y}), vertical);
    if (!scroll || !scroll->beginDragging()) return;
    wheelView_ = scroll;
  }
  // Wheel up shows what lies above: the finger moves down. Wheel right moves the finger left.
  scroll->dragBy(Point{-dx * kWheelStep, dy * kWheelStep});
  lastWheel_ = SteadyClock::now();
  changed_ = true;
}

void qmxDemoDesktopWindow::endWheelDrag() {
  auto scroll = wheelView_.lock();
  wheelView_.reset();
  if (scroll && scroll->isDragging()) {
    scroll->endDragging(Point{0, 0});
    changed_ = true;
  }
}

void qmxDemoDesktopWindow::touch(TouchPhase phase, Point point, int tapCount) {
  if (phase == TouchPhase::Began) {
    touchWindow_ = windowAt(point, shown_);
    touchTaps_ = tapCount;
    touching_ = true;
  }
  const bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  if (last) touching_ = false;
  auto window = touchWindow_.lock();
  if (last) touchWindow_.reset();
  changed_ = true;
  if (!window) return;
  // A cancel comes without a place of its own: the touch ends where it last was.
  if (phase != TouchPhase::Cancelled) touchPoint_ = point;
  const Rect f = window->frame();
  window->sendTouch(phase, Point{touchPoint_.x - f.origin.x, touchPoint_.y - f.origin.y}, touchTaps_);
}

void qmxDemoDesktopWindow::drawIfDue() {
  const auto now = SteadyClock::now();
  const bool first = lastFrame_ == SteadyClock::time_point{};
  if (!first && secondsBetween(lastFrame_, now) < kFrameInterval) return;
  bool due = changed_ || first || secondsBetween(lastFrame_, now) >= kRefreshInterval;
  // The pump and the frame timer both come here: look through the tree once a frame.
  if (!due && secondsBetween(lastCheck_, now) >= kFrameInterval) {
    lastCheck_ = now;
    bool marked = false;
    const uint64_t h = signature(platform::Application::shared()->visibleWindows(), marked, false);
    due = marked || h != lastSignature_;
  }
  if (due) draw();
}

void qmxDemoDesktopWindow::draw() {
  changed_ = false;
  lastFrame_ = SteadyClock::now();
  const auto windows = platform::Application::shared()->visibleWindows();
  int outW = 0;
  int outH = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) != 0 || outW <= 0) return;
  // Drawn at the desktop's own pixels, so text is as sharp as the screen allows.
  const double pixelScale = outW / points_.width;
  platform::CairoContext context(points_, pixelScale);
  if (!context.isValid()) return;
  context.fillRect(Rect(0, 0, points_.width, points_.height), platform::Color::white(0));
  for (const auto& window : windows) {
    context.save();
    const Rect f = window->frame();
    context.translate(f.origin.x, f.origin.y);
    platform::drawViewTree(*window, context);
    context.restore();
  }
  bool marked = false;
  lastSignature_ = signature(windows, marked, true);
  const auto image = context.image();
  if (!image) return;
  if (!texture_ || textureWidth_ != image->pixelWidth() || textureHeight_ != image->pixelHeight()) {
    if (texture_) SDL_DestroyTexture(texture_);
    // Cairo's pixels: premultiplied ARGB in native order; the alpha is dropped on copy.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 image->pixelWidth(), image->pixelHeight());
    textureWidth_ = image->pixelWidth();
    textureHeight_ = image->pixelHeight();
    if (!texture_) return;
  }
  SDL_UpdateTexture(texture_, nullptr, image->argb().data(), image->pixelWidth() * 4);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}
