/*
 * Installs a bundled folder of web files once and records their checksum trailers. The files are
 * copied to a staging folder and renamed into place; only then does qmxGetAjaxFileCrc walk the
 * installed tree, and its entries reach the shared list in one merge. An existing target ends the
 * work before anything is written or recorded.
 */
#include "Kestrum/qmxServer/qmxCopyAjaxDataFromBundle.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

namespace fs = std::filesystem;

namespace {

// The installed pages belong to the web bridge's default list, the session of kind 4.
constexpr int kInstallSession = 4;

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

// Inner slashes stay: "/web/js//" becomes "web/js". A name of slashes alone becomes empty.
std::string_view withoutSlashes(std::string_view name) {
  while (platform::hasPrefix(name, "/")) name.remove_prefix(1);
  while (platform::hasSuffix(name, "/")) name.remove_suffix(1);
  return name;
}

// Opens the file at its end, so the first position is its size, then reads just the trailer. A
// file that cannot be opened or read gives nothing, as a short one does.
std::optional<int32_t> trailerOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < static_cast<std::streamoff>(kqmxStoredFileTrailerBytes)) return std::nullopt;
  std::array<uint8_t, kqmxStoredFileTrailerBytes> last{};
  in.seekg(size - static_cast<std::streamoff>(last.size()));
  if (!in.read(reinterpret_cast<char*>(last.data()), last.size())) return std::nullopt;
  return qmxHttpPrivate::qmxStoredFileChecksum(last);
}

}  // namespace

void qmxCopyAjaxDataFromBundle(std::string_view bundleName, std::string_view folder) {
  const auto bundle = platform::Bundle::main()->bundleWithName(bundleName, "bundle");
  if (!bundle || bundle->path().empty()) return;
  const std::string target = qmxHttpPrivate::qmxHttpfilepath(folder);
  if (target.empty()) return;
  const std::string source = platform::FileUtil::join(bundle->path(), withoutSlashes(folder));
  std::error_code ec;
  if (!fs::is_directory(source, ec)) return;
  // Looks at the link itself, so even a link that leads nowhere counts as an existing target and
  // is left alone.
  if (fs::exists(fs::symlink_status(target, ec))) return;

  // A sibling of the target, so the final rename stays within one folder.
  const std::string staging = target + ".installing";
  // Clears what an interrupted install left: the copy below has no overwrite option and would fail
  // on files already there.
  fs::remove_all(staging, ec);
  if (!platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(target))) return;
  ec.clear();
  fs::copy(source, staging, fs::copy_options::recursive, ec);
  if (!ec) fs::rename(staging, target, ec);
  qmxHTTPPageCache::shared().forget(target);
  if (ec) {
    if (logBit(0x08)) qmxConsoleLog(ec.message());
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return;
  }

  platform::Dictionary entries;
  qmxGetAjaxFileCrc(folder, entries);
  qmxHTTPFile::shareqmxHTTPFile()->mergeCrcList(entries, kInstallSession);
  if (logBit(0x04)) qmxConsoleLog(platform::Value(entries).description());
}

void qmxGetAjaxFileCrc(std::string_view folder, platform::Dictionary& dictionary) {
  const std::string path = qmxHttpPrivate::qmxHttpfilepath(folder);
  if (path.empty()) return;
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  // An error part-way drops this folder's whole listing, so it adds no entries of its own.
  if (ec) return;
  // Directory order differs between file systems; the list text follows key order.
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  // For the folder "/web/" and the file "a.js.d", base is "web", sub "web/a.js.d" and the key
  // "/web/a.js.d".
  const std::string base(withoutSlashes(folder));
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (logBit(0x04)) qmxConsoleLog(name);
    // A name that is not text could never be asked for, nor written into a property list.
    if (!platform::isValidUtf8(name)) continue;
    const std::string sub = base + "/" + name;
    if (entry.is_directory(ec)) {
      // The sub-folder name goes through the path check again, and its entries land in the same
      // dictionary.
      qmxGetAjaxFileCrc(sub, dictionary);
    } else if (const auto crc = trailerOf(entry.path())) {
      dictionary.set("/" + sub, std::to_string(*crc));
    }
  }
}
