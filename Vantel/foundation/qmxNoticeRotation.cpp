/*
 * Gives the angle in radians and the screen size that floating notice windows use to follow the
 * status bar.
 */
#include "Vantel/foundation/qmxNoticeRotation.h"

#include <numbers>

double qmxNoticeRotation(platform::InterfaceOrientation orientation) {
  switch (orientation) {
    case platform::InterfaceOrientation::PortraitUpsideDown: return std::numbers::pi;
    case platform::InterfaceOrientation::LandscapeLeft: return std::numbers::pi / 2;
    case platform::InterfaceOrientation::LandscapeRight: return -std::numbers::pi / 2;
    default: return 0;
  }
}

platform::Size qmxNoticeRotatedSize(const platform::Environment& environment) {
  const platform::Size screen = environment.screenSize;
  // A 320 by 480 screen is reported as 480 by 320.
  if (environment.isLandscape()) return {screen.height, screen.width};
  return screen;
}
