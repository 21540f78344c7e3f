/*
 * Shows a view in a fresh key window and taps it by sending the window a point computed from the
 * view's bounds.
 */
#include "tests/support/ViewTaps.h"

#include <gtest/gtest.h>

namespace testsupport {

std::shared_ptr<platform::Window> showInKeyWindow(const std::shared_ptr<platform::View>& view) {
  auto window = platform::View::create<platform::Window>();
  window->makeKeyAndVisible();
  window->addSubview(view);
  window->layoutIfNeeded();
  return window;
}

void tapMiddleOf(const platform::View& view) {
  auto window = view.window();
  ASSERT_NE(window, nullptr) << "the view is on no window";
  // Bounds are in the view's own coordinates, while the tap is given in the window's.
  const platform::Rect r = view.convertRectTo(view.bounds(), window.get());
  window->tap(platform::Point{r.midX(), r.midY()});
  window->layoutIfNeeded();
}

}  // namespace testsupport
