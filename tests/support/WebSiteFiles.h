#pragma once
// The web root of the local web bridge's cache in the current application home (set by
// TempAppBundle), for tests that put stored files in place or look for them.

#include <string>
#include <string_view>

namespace testsupport {

// <home>/Library/Documents/HttpServer/qmxSite
std::string webSiteFolder();
// Writes the bytes to <web root>/<relative>, making the folders on the way; returns the path
// ("" when it could not be written).
std::string writeWebSiteFile(const std::string& relative, std::string_view bytes);

}  // namespace testsupport
