#include "Kestrum/base/qmxAppStrings.h"

#include <atomic>
#include <map>
#include <mutex>

#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringsTable.h"
#include "platform/core/Text.h"
#include "platform/net/HttpClient.h"

using platform::Bundle;

namespace {

using TableCache = std::map<std::string, std::shared_ptr<Bundle>, std::less<>>;

// Table name -> bundle over the folder that holds "<table>.strings". Nothing until first
// use; a table that is not found is not cached, so it is looked for again next time.
// Every access holds g_cacheMutex. Never destroyed: channel queues may still read settings
// while the process exits.
std::mutex g_cacheMutex;
std::optional<TableCache>& g_qmxappstrings = *new std::optional<TableCache>;
// Moved after every change of the cache, still under g_cacheMutex: whoever reads the new
// number also sees the change, so a value kept under an older number is never taken as current.
std::atomic<uint64_t> g_generation{1};

void cacheChangedLocked() { g_generation.fetch_add(1, std::memory_order_release); }

std::optional<std::string> lookInBundle(const std::string& bundleName, std::string_view name,
                                        std::string_view type, std::string_view folder) {
  auto bundle = Bundle::main()->bundleWithName(bundleName, "bundle");
  if (!bundle) return std::nullopt;
  std::string path = bundle->pathForResource(name, type, folder);
  if (path.empty()) return std::nullopt;
  return path;
}

// The value of the key in an opened table; a value equal to its key counts as absent.
std::string valueInTable(const Bundle& bundle, std::string_view table, std::string_view key,
                         std::string_view defaultValue) {
  std::string value = bundle.localizedString(key, defaultValue, table);
  if (value == key) return std::string(defaultValue);
  return value;
}

// The cached bundle of a non-empty table name, or the table opened and cached now.
std::shared_ptr<Bundle> cachedTableLocked(std::string_view table) {
  if (auto it = g_qmxappstrings->find(table); it != g_qmxappstrings->end()) return it->second;
  auto path = GetQmxBundlePath(table, "strings");
  if (!path) return nullptr;
  auto bundle = Bundle::atPath(platform::FileUtil::parentFolder(*path));
  if (!bundle) return nullptr;
  g_qmxappstrings->insert_or_assign(std::string(table), bundle);
  cacheChangedLocked();
  return bundle;
}

void initStringsLocked(bool reset) {
  if (reset) {
    g_qmxappstrings.reset();
    cacheChangedLocked();
  }
  if (!g_qmxappstrings) g_qmxappstrings.emplace();
  auto sys = cachedTableLocked("qmxappsys");
  const std::string list = sys ? valueInTable(*sys, "qmxappsys", "qmxapp_strings", "") : std::string();
  // Loading a listed table never starts another initialisation, even while the cache is empty.
  for (const std::string& table : platform::splitNonEmpty(list, "|")) cachedTableLocked(table);
}

std::shared_ptr<Bundle> tableBundleLocked(std::string_view table) {
  if (!g_qmxappstrings) g_qmxappstrings.emplace();
  if (g_qmxappstrings->empty()) initStringsLocked(false);
  if (table.empty()) return nullptr;
  return cachedTableLocked(table);
}

}  // namespace

std::optional<std::string> GetQmxBundlePath(std::string_view name, std::string_view type,
                                            std::string_view folder) {
  if (name.empty()) return std::nullopt;
  if (auto path = lookInBundle(g_nsBundlename.get(), name, type, folder)) return path;
  return lookInBundle("qmx", name, type, folder);
}

std::optional<std::string> GetQmxBundlePlistPath(std::string_view listName) {
  return GetQmxBundlePath(listName, "plist", "plist");
}

void qmxAppInitStrings(bool reset) {
  std::lock_guard lock(g_cacheMutex);
  initStringsLocked(reset);
}

uint64_t qmxAppStringsGeneration() { return g_generation.load(std::memory_order_acquire); }

std::shared_ptr<Bundle> qmxAppStringBundle(std::string_view table) {
  std::lock_guard lock(g_cacheMutex);
  return tableBundleLocked(table);
}

std::string qmxAppStringValue(std::string_view table, std::string_view key, std::string_view defaultValue) {
  auto bundle = qmxAppStringBundle(table);
  if (!bundle) return std::string(defaultValue);
  return valueInTable(*bundle, table, key, defaultValue);
}

int qmxAppStringInt(std::string_view table, std::string_view key, int defaultValue) {
  const std::string value = qmxAppStringValue(table, key, std::to_string(defaultValue));
  if (value.empty()) return defaultValue;
  return platform::intValue(value);
}

std::string qmxAppSysValueWithDefault(std::string_view key, std::string_view defaultValue) {
  return qmxAppStringValue("qmxappsys", key, defaultValue);
}

int qmxAppSysIntValueWithDefault(std::string_view key, int defaultValue) {
  return qmxAppStringInt("qmxappsys", key, defaultValue);
}

std::string qmxAppSysValue(std::string_view key) { return qmxAppSysValueWithDefault(key, ""); }

int qmxAppSysIntValue(std::string_view key) { return qmxAppSysIntValueWithDefault(key, 0); }

void qmxUpdateBundle(const std::function<void(int total, int current)>& progress) {
  const std::string base = qmxAppStringValue("qmxappupdate", "qmxupdate_path", "");
  const std::string version = qmxAppStringValue("qmxappupdate", "qmxupdate_ver", "1");
  if (!base.empty()) {
    platform::HttpClient::Request request;
    request.url = platform::format("%@/qmxappupdate_%@.strings", base, version);
    request.maxBodyBytes = platform::StringsTable::kMaxBytes;
    const auto response = platform::HttpClient::perform(request);
    // Only a successful answer is a table: an error page must not replace the copy.
    const bool fetched = response.ok() && response.status >= 200 && response.status < 300;
    if (fetched && !response.body.empty()) {
      const std::string target = platform::format("%@.bundle/qmxappupdate.strings", g_nsBundlename.get());
      if (auto path = GetDocumentPath(target, true)) {
        if (g_qmxLogLevel & 0x04) qmxConsoleLog(platform::format("更新文件:qmxappupdate.strings到%@版本", version));
        platform::FileUtil::writeAtomically(*path, response.body, 0600);
        qmxAppInitStrings(true);
      }
    }
  }

  const std::string path = qmxAppStringValue("qmxappupdate", "qmxupdate_path", "");
  if (path.empty()) return;
  const auto files = platform::splitNonEmpty(qmxAppStringValue("qmxappupdate", "qmxupdate_files", ""), "|");
  const int count = static_cast<int>(files.size());
  if (progress) progress(count, 0);
  for (int i = 0; i < count; ++i) {
    onDownLoadZipFile(files[i], path);
    if (progress) progress(count, i);
  }
  if (progress) progress(count, count);
}

bool onDownLoadZipFile(std::string_view, std::string_view) { return false; }

namespace qmxHttpPrivate {

std::string qmxAppStringValue(std::string_view key, std::string_view table) {
  return ::qmxAppStringValue(table, key, "");
}

int qmxAppStringInt(std::string_view key, std::string_view table) { return ::qmxAppStringInt(table, key, 0); }

std::string qmxAppStringValue(std::string_view key, std::string_view table, std::string_view defaultValue) {
  return ::qmxAppStringValue(table, key, defaultValue);
}

int qmxAppStringInt(std::string_view key, std::string_view table, int defaultValue) {
  return ::qmxAppStringInt(table, key, defaultValue);
}

}  // namespace qmxHttpPrivate
