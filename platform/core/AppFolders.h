#pragma once
// The application's folders, all under one home folder as on the device:
//   <home>/Documents, <home>/Library, <home>/Library/Caches,
//   <home>/Library/Preferences, <home>/tmp
// and the main bundle folder (the application's own read-only files).
//
// Defaults, resolved on first use:
//   home         $QMX_HOME, else $HOME/.qmx, else ./.qmx
//   main bundle  $QMX_MAIN_BUNDLE, else the folder of the running program
// applyArguments() lets a program take "--qmx-home=DIR" and "--qmx-bundle=DIR"
// from its command line; tests call setHome() with a temporary folder.
// Whenever the home is resolved or set, the standard folders are created (0700)
// when missing, as they always exist on the device.
// All functions are safe to call from any thread.

#include <cstdint>
#include <string>

namespace platform {

class AppFolders {
 public:
  AppFolders() = delete;

  static std::string home();
  static std::string documents();
  static std::string library();
  static std::string caches();
  static std::string preferences();
  static std::string temporary();
  static std::string mainBundle();

  // Sets the home folder and creates its standard folders; false when they cannot be
  // created (the home is set all the same).
  static bool setHome(const std::string& path);
  static void setMainBundle(const std::string& path);
  // Takes "--qmx-home=DIR" and "--qmx-bundle=DIR"; other arguments are left alone.
  static void applyArguments(int argc, const char* const* argv);
  // Forgets both settings; the next use resolves the defaults again.
  static void reset();

  // Grows whenever the home or the main bundle is set or forgotten, so what was derived from
  // them can be kept while this number stays: one atomic read instead of the folders' lock
  // and copies. A change made before the read shows in it.
  static uint64_t changeCount();
};

}  // namespace platform
