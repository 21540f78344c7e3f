#pragma once
// Environment: the device the screens run on (idiom, system version, screen,
// status bar, device names). Tests set it; code reads the process-wide current
// instance, which any thread may read while another replaces it.

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace platform {

enum class Idiom { Phone, Pad };

// The platform's numbering of the status-bar orientation.
enum class InterfaceOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4,
};

// The platform's numbering of the device's physical orientation.
enum class DeviceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6,
};

struct Environment {
  Idiom idiom = Idiom::Phone;
  std::string systemName = "iOS";
  std::string systemVersion = "9.0";
  // Screen bounds in points, as in portrait, and points-to-pixels scale.
  Size screenSize{320, 568};
  double screenScale = 2;
  InterfaceOrientation statusBarOrientation = InterfaceOrientation::Portrait;
  DeviceOrientation deviceOrientation = DeviceOrientation::Portrait;
  bool statusBarHidden = false;
  // The status bar's thickness in points (its height in portrait).
  double statusBarHeight = 20;
  std::string deviceModel = "iPhone";
  std::string deviceName = "iPhone";
  // The hardware identifier of the system information call ("iPhone5,2", "x86_64").
  std::string machineIdentifier = "x86_64";

  // The leading number of the version text: "9.0" gives 9.0, "10.3.1" gives 10.3.
  double systemVersionNumber() const;
  // The leading integer of the version text: "9.0" gives 9.
  int systemMajorVersion() const;
  bool isLandscape() const;
  bool isPad() const { return idiom == Idiom::Pad; }
  // The screen bounds as the interface sees them: width and height exchanged in landscape.
  Rect screenBounds() const;
  // The screen in pixels, as in portrait (the current mode of the main screen).
  Size screenPixelSize() const;
  // In screen coordinates: a strip along the top in portrait, along the side in
  // landscape (so its width is the thickness there); zero when hidden.
  Rect statusBarFrame() const;
  // The screen less the status bar, in screen coordinates as in portrait (the
  // platform's application frame).
  Rect applicationFrame() const;

  // A copy of the process-wide instance.
  static Environment current();
  static void setCurrent(const Environment& environment);
  // Back to the defaults above.
  static void reset();

  // Sets an environment for the life of a scope (a test) and puts the previous one back.
  class Scope {
   public:
    explicit Scope(const Environment& environment);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::unique_ptr<Environment> previous_;  // the instance to put back
  };
};

}  // namespace platform
