#pragma once
// qmxDemoDesktopWindow: the device's screen in a desktop window (SDL2), for trying the demo
// by hand. It shows every visible platform window in level order (the application, the
// keyboard, alerts, banners), drawn from the view tree as it changes, and feeds the desktop's
// input back through the platform's own entry points:
//
//   mouse button    the finger: press, drag and release reach Window::sendTouch as Began,
//                   Moved and Ended (a double click is the second tap in a row), in the
//                   topmost window that has a view under the pointer
//   scroll wheel    a finger drag of the scroll view under the pointer (beginDragging,
//                   dragBy, and endDragging once the wheel rests), so its delegate hears of
//                   the scroll exactly as it hears of a finger
//   keyboard        typed text, Backspace and Return/Enter go to the first responder's
//                   text input, as a hardware keyboard's keys do
//   close, Escape   end the loop (pump answers false from then on)
//   or Ctrl+Q
//
// While pumping, the platform's main run loop keeps running (timers, posted work, network
// answers handed to the main thread). A timer of the run loop serves the window too, so
// while the application waits in a nested run of the loop (a modal wait), the window still
// takes input and draws. A frame is drawn when the input or the tree changed
// (a view marked for drawing or layout, a view moved, shown, hidden or added), at most
// 60 times a second, and once a second besides, for views that change their drawing without
// saying so; an idle window only wakes 60 times a second to look through the tree.
//
// One instance at a time, on the main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace platform {
class ScrollView;
class Timer;
class Window;
}  // namespace platform

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
union SDL_Event;

class qmxDemoDesktopWindow {
 public:
  // The exit status of a run that wanted a window and found no display.
  static constexpr int kExitNoDisplay = 2;

  // A window showing a screen of `points` (the device's screen bounds). `scale` is the
  // number of desktop pixels per point; 0 picks the device's 2 when the window fits on the
  // desktop, else the largest of 1.5, 1, 0.75 and 0.5 that fits (the whole screen stays in
  // sight without scrolling). Nothing, with a plain reason in `error`, when there is no
  // display (DISPLAY and WAYLAND_DISPLAY unset, or the video system does not start) or the
  // window cannot be made.
  static std::unique_ptr<qmxDemoDesktopWindow> open(const std::string& title, platform::Size points,
                                                    std::string& error, double scale = 0);
  // What a program prints when open() failed for want of a display, from its reason.
  static std::string noDisplayMessage(const std::string& reason);

  ~qmxDemoDesktopWindow();
  qmxDemoDesktopWindow(const qmxDemoDesktopWindow&) = delete;
  qmxDemoDesktopWindow& operator=(const qmxDemoDesktopWindow&) = delete;

  // Makes the window key and visible and keeps it while shown. Other visible windows show
  // too, in their levels.
  void show(std::shared_ptr<platform::Window> window);

  // Handles the desktop's events, runs the main run loop and draws what changed, for up to
  // `maxSeconds` of real time, or until `done` holds (checked between pieces of work).
  // False once the user quit (then at once, without running anything).
  bool pump(double maxSeconds, const std::function<bool()>& done = {});
  // Pumps until the user quits, or until `stop` holds (a signal the host caught); the exit
  // status (0).
  int runUntilClosed(const std::function<bool()>& stop = {});
  bool closed() const { return quit_; }

  // Desktop pixels per point, as chosen by open().
  double scale() const { return scale_; }
  // A point of the screen (points) in the desktop window's own coordinates, rounded: where a
  // test or a script clicks to touch it.
  platform::Point desktopPointOf(platform::Point screenPoint) const;
  // The window system's id of the window (an X11 window id), or 0 when it has none.
  uint64_t nativeWindowId() const;

 private:
  using SteadyClock = std::chrono::steady_clock;

  qmxDemoDesktopWindow() = default;

  // Takes the desktop's events and draws what is due; also run by the frame timer, so
  // nested waits of the run loop keep the window alive.
  void service();
  void handle(const SDL_Event& event);
  void handleKey(const SDL_Event& event);
  void handleWheel(const SDL_Event& event);
  // A touch at a screen point (points).
  void touch(platform::TouchPhase phase, platform::Point point, int tapCount);
  void endWheelDrag();
  platform::Point screenPointOf(int x, int y) const;
  // Draws when something changed and the frame cap allows.
  void drawIfDue();
  void draw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  platform::Size points_;
  double scale_ = 1;  // desktop window coordinates per point
  bool quit_ = false;
  std::shared_ptr<platform::Timer> frameTimer_;

  std::shared_ptr<platform::Window> shown_;
  std::weak_ptr<platform::Window> touchWindow_;  // where the mouse's touch began
  int touchTaps_ = 1;
  platform::Point touchPoint_;  // where it last was, screen points
  bool touching_ = false;
  std::weak_ptr<platform::ScrollView> wheelView_;  // dragged by the wheel until it rests
  SteadyClock::time_point lastWheel_{};

  bool changed_ = true;  // input or a new window since the last frame
  uint64_t lastSignature_ = 0;
  SteadyClock::time_point lastFrame_{};
  SteadyClock::time_point lastCheck_{};  // the tree was last looked through for changes
};
