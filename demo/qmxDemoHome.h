#pragma once
// The demo's home folder and the working copy of its main bundle.
//
// The libraries read the resource bundle "<main bundle>/qmx_iphone.bundle". The demo never
// runs on the bundle it was given: it copies that resource bundle to
// "<home>/qmxdemo.app/qmx_iphone.bundle" (afresh on every run) and makes the copy the main
// bundle, so it can point the copy's server lists at the simulated broker and add its demo
// page, while the given folder is only read.

#include <optional>
#include <string>

class qmxDemoHome {
 public:
  static constexpr const char* kWorkingBundleFolder = "qmxdemo.app";

  qmxDemoHome() = delete;

  // The home folder to use: `given` when set (created when missing), else a new folder
  // "qmxdemo-XXXXXX" under $TMPDIR, or /tmp when that is unset or unusable. Nothing, with a
  // reason in `error`, when it cannot be made.
  static std::optional<std::string> prepare(const std::string& given, std::string& error);

  // Where a run in a home folder of its own (no --home) leaves its session's pictures: one
  // folder beside that home, which each such run replaces, so runs do not pile up folders.
  static constexpr const char* kPicturesFolder = "qmxdemo-session";
  static std::string picturesFolderBeside(const std::string& home);

  // Puts the folder `from` in the place of `to`, the earlier `to` moved into `scrap` (a
  // folder inside the caller's own home, removed with it), so a run that reads `to` sees
  // the old pictures or the new, never a mix. `to` must be this user's own folder: a
  // symbolic link, a file or someone else's folder there is left alone and is an error.
  static bool replaceFolder(const std::string& from, const std::string& to, const std::string& scrap,
                            std::string& error);

  // Copies "<sourceMainBundle>/<bundleName>.bundle" into "<home>/qmxdemo.app/" (replacing an
  // earlier copy) and returns the new main bundle folder; nothing, with a reason, on failure.
  static std::optional<std::string> copyMainBundle(const std::string& sourceMainBundle, const std::string& home,
                                                   const std::string& bundleName, std::string& error);
};
