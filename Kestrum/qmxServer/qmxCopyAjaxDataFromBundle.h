#pragma once
// One-time installation of web files shipped in a bundle into the web root (host interface;
// nothing inside the libraries calls it). The shipped files are stored files (payload and
// checksum trailer, names ending in ".d"), so their list keys match those of fetched files.

#include <string_view>

#include "platform/core/Value.h"

// Copies the folder `folder` of the bundle "<bundleName>.bundle" in the main bundle to the
// same folder below the web root, unless that target exists already, and records the
// trailers of the copied files in the checksum list of the session of kind 4 through the list
// keeper (under its lock, so its next save keeps them). The copy is made beside the target and
// moved into place whole, so a failed copy leaves no target behind and can be tried again.
// The bundle is never changed.
void qmxCopyAjaxDataFromBundle(std::string_view bundleName, std::string_view folder);

// Records the trailer of every file below the folder of the web root (sub-folders included)
// as "%d" under the key "/<folder>/<name>". An empty or unconfined folder name does nothing;
// files shorter than a trailer are skipped.
void qmxGetAjaxFileCrc(std::string_view folder, platform::Dictionary& dictionary);
