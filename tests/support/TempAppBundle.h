#pragma once
// A throw-away application for tests of the base services: a home folder and a main
// bundle in a fresh temporary folder, installed into AppFolders, with the resource
// bundle "qmx_iphone.bundle" (and others) filled on demand. Construction also resets
// g_nsBundlename to "qmx_iphone", the strings-table cache and the user defaults. When the
// object goes away the folder is removed first and the cache emptied after, so no table of
// it outlives the test, and the bundle name is put back.
//
//   testsupport::TempAppBundle app;
//   app.writeStringsTable("qmxappsys", {{"qmxapp_skintype", "2"}});
//   KestrumInit();

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"

namespace testsupport {

class TempAppBundle {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  TempAppBundle();
  ~TempAppBundle();
  TempAppBundle(const TempAppBundle&) = delete;
  TempAppBundle& operator=(const TempAppBundle&) = delete;

  std::string home() const;
  std::string documents() const;
  std::string mainBundle() const;
  // <main bundle>/<bundle>.bundle
  std::string bundlePath(std::string_view bundle = "qmx_iphone") const;

  // Writes <bundle>.bundle/<relative path> (folders made on the way); returns its path.
  std::string writeBundleFile(std::string_view relativePath, std::string_view bytes,
                              std::string_view bundle = "qmx_iphone") const;
  // Writes "<table>.strings" at the top of the bundle from the entries (quotes and
  // backslashes escaped) and empties the strings-table cache, so the next lookup sees it.
  std::string writeStringsTable(std::string_view table, const Entries& entries,
                                std::string_view bundle = "qmx_iphone") const;
  // Writes <documents>/<relative path>; returns its path.
  std::string writeDocumentsFile(std::string_view relativePath, std::string_view bytes) const;

  // The text of a strings table holding the entries.
  static std::string stringsText(const Entries& entries);

 private:
  std::optional<TempFolder> folder_{std::in_place};
  std::string bundleName_;
};

}  // namespace testsupport
