/*
 * Builds a temporary home and main bundle, points the process-wide folders, bundle name, strings
 * cache and user defaults at them, and undoes the name and cached state at the end. The write
 * methods then fill that folder during the test.
 */
#include "tests/support/TempAppBundle.h"

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/UserDefaults.h"

namespace testsupport {

namespace {

// Writes the text in quotes with a backslash before each quote or backslash: a"b\c becomes
// "a\"b\\c". Other characters, line breaks included, are copied unchanged.
void quoteInto(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

// The initialiser saves the bundle name before the body overwrites it, and folder_ already exists
// by then, so home() and mainBundle() can be used.
TempAppBundle::TempAppBundle() : bundleName_(g_nsBundlename.get()) {
  platform::AppFolders::setHome(home());
  platform::FileUtil::createPrivateFolder(mainBundle());
  platform::AppFolders::setMainBundle(mainBundle());
  platform::UserDefaults::resetStandard();
  g_nsBundlename = "qmx_iphone";
  qmxAppInitStrings(true);
}

TempAppBundle::~TempAppBundle() {
  // Emptying the cache loads "qmxappsys" again at once: from this folder, were it still there.
  folder_.reset();
  g_nsBundlename = bundleName_;
  qmxAppInitStrings(true);
  platform::UserDefaults::resetStandard();
}

std::string TempAppBundle::home() const { return folder_->file("home"); }

std::string TempAppBundle::documents() const { return folder_->file("home/Documents"); }

std::string TempAppBundle::mainBundle() const { return folder_->file("app"); }

std::string TempAppBundle::bundlePath(std::string_view bundle) const {
  return platform::FileUtil::join(mainBundle(), std::string(bundle) + ".bundle");
}

// Leaves the strings cache alone, unlike writeStringsTable().
std::string TempAppBundle::writeBundleFile(std::string_view relativePath, std::string_view bytes,
                                           std::string_view bundle) const {
  return folder_->write("app/" + std::string(bundle) + ".bundle/" + std::string(relativePath), bytes);
}

std::string TempAppBundle::writeStringsTable(std::string_view table, const Entries& entries,
                                             std::string_view bundle) const {
  std::string path = writeBundleFile(std::string(table) + ".strings", stringsText(entries), bundle);
  // Must follow the write: emptying the cache reloads "qmxappsys" at once, so the other order
  // would keep that table's old content.
  qmxAppInitStrings(true);
  return path;
}

std::string TempAppBundle::writeDocumentsFile(std::string_view relativePath, std::string_view bytes) const {
  return folder_->write("home/Documents/" + std::string(relativePath), bytes);
}

// Keeps the order of the entries and any duplicate keys; no entries give an empty text.
std::string TempAppBundle::stringsText(const Entries& entries) {
  std::string text;
  for (const auto& [key, value] : entries) {
    quoteInto(text, key);
    text += " = ";
    quoteInto(text, value);
    text += ";\n";
  }
  return text;
}

}  // namespace testsupport
