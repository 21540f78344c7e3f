#pragma once
// Skin-aware image lookup by name, the same kind of lookup inside one given bundle, and
// one-pixel colour images.
//
// An image name is base.ext split at its last "." ("bg.9.png" is base "bg.9"); a name
// without "." is all base, extension "png". With skin number g_nSkinType 1 or more the
// skin name is "<base>_<skin>", else the base itself. Candidates, in order: the skin
// name, its "@2x", ".9" and ".9@2x" variants; then, only with a skin of 1 or more, the
// same four of the plain base. They are searched in the "image" folder of, in order:
//   1. the downloaded copy "<g_nsBundlename>.bundle" in the documents folder (only when it
//      exists; never created here),
//   2. the resource bundle "<g_nsBundlename>.bundle" of the main bundle,
//   3. the fallback bundle "qmx.bundle" of the main bundle.
// The first folder holding any candidate wins. When it gives no image (no file, or one
// that does not decode), the main bundle's own named lookup is asked for the same names
// (the first without extension, the others with it). A lookup is remembered until a file
// or folder it depends on changes; outside a drawing every call looks at them again.
//
// Names may come from property strings and list files: a name (with its addition) that is
// not one relative path inside its folder (absolute, a "." or ".." component, NUL or
// backslash) gives no image.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

// The image of that name, or nothing (also for an empty name, without touching any bundle).
std::shared_ptr<const platform::Image> imageQmxNamed(std::string_view name);
// The same with the addition appended to the base before the skin suffix ("star.png" with
// "_sel" is looked up as "star_sel_1", then "star_sel"...). An empty addition adds nothing.
std::shared_ptr<const platform::Image> imageQmxNamed(std::string_view name, std::string_view add);

// The path of the first candidate of base `name` with extension `type` in the "image"
// folder of the bundle at `bundlePath`; nothing when that is no bundle or holds none.
std::optional<std::string> qmxImagePath(std::string_view bundlePath, std::string_view name, std::string_view type);

// A new 1 x 1 image at scale 1 filled with the colour (transparent colours stay so).
std::shared_ptr<platform::Image> qmxCreateImageWithColor(const platform::Color& color);

// For tests only: remembered lookups read the stamps of their folders and files, as where
// the folders cannot be watched (no inotify, or past its limits), from the next lookup on.
void qmxImageLookupsByStampsOnlyForTesting(bool on);
