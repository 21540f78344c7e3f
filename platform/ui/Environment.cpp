/*
 * Holds the current device description and derives screen geometry from it. The stored size stays
 * in portrait terms, and the orientation is applied when a rectangle is asked for. One mutex
 * guards the shared instance, which is handed out and replaced as a whole copy, so a reader never
 * sees a half-changed one.
 */
#include "platform/ui/Environment.h"

#include <memory>
#include <mutex>

#include "platform/core/Numbers.h"

namespace platform {

namespace {

std::mutex& environmentMutex() {
  static std::mutex m;
  return m;
}

Environment& environmentSlot() {
  static Environment env;
  return env;
}

}  // namespace

double Environment::systemVersionNumber() const { return doubleValue(systemVersion); }

int Environment::systemMajorVersion() const { return intValue(systemVersion); }

bool Environment::isLandscape() const {
  return statusBarOrientation == InterfaceOrientation::LandscapeLeft ||
         statusBarOrientation == InterfaceOrientation::LandscapeRight;
}

Rect Environment::screenBounds() const {
  // The default 320 x 568 screen becomes 568 x 320 here.
  if (isLandscape()) return Rect(0, 0, screenSize.height, screenSize.width);
  return Rect(0, 0, screenSize.width, screenSize.height);
}

Size Environment::screenPixelSize() const {
  return Size{screenSize.width * screenScale, screenSize.height * screenScale};
}

Rect Environment::statusBarFrame() const {
  if (statusBarHidden) return Rect::zero();
  // The axes stay those of portrait: by default a strip 20 wide and 568 high at x = 0, for either
  // landscape direction.
  if (isLandscape()) return Rect(0, 0, statusBarHeight, screenSize.height);
  return Rect(0, 0, screenSize.width, statusBarHeight);
}

Rect Environment::applicationFrame() const {
  const Rect screen(0, 0, screenSize.width, screenSize.height);
  if (statusBarHidden) return screen;
  // By default 300 x 568 starting at x = 20; in portrait, 320 x 548 starting at y = 20.
  if (isLandscape()) return Rect(statusBarHeight, 0, screenSize.width - statusBarHeight, screenSize.height);
  return Rect(0, statusBarHeight, screenSize.width, screenSize.height - statusBarHeight);
}

Environment Environment::current() {
  std::lock_guard lock(environmentMutex());
  return environmentSlot();
}

void Environment::setCurrent(const Environment& environment) {
  std::lock_guard lock(environmentMutex());
  environmentSlot() = environment;
}

void Environment::reset() { setCurrent(Environment{}); }

// The initializer copies the old instance before the body replaces it. Nested scopes must end in
// reverse order, or an outer one's environment comes back.
Environment::Scope::Scope(const Environment& environment) : previous_(std::make_unique<Environment>(current())) {
  setCurrent(environment);
}

Environment::Scope::~Scope() {
  setCurrent(*previous_);
}

}  // namespace platform
