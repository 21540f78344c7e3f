#include "Vantel/foundation/GetTitleByID.h"

#include <memory>
#include <mutex>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

namespace {

constexpr const char* kTable = "qmxLocalizable";
constexpr const char* kFallbackBundle = "qmx";

// One bundle's table: the bundle over the folder holding "qmxLocalizable.strings", which
// parses the table on its first lookup and keeps it.
struct TableOf {
  bool bundleFound = false;                    // the resource bundle exists
  std::shared_ptr<platform::Bundle> folder;    // nothing while the strings file is missing
};

// What the lookups of one state of the strings tables share.
struct Tables {
  uint64_t generation = 0;
  std::string mainBundle;
  std::string bundleName;
  TableOf configured;
  TableOf fallback;
};

std::mutex g_mutex;
std::shared_ptr<Tables> g_tables;

TableOf openTable(const platform::Bundle& main, const std::string& name) {
  TableOf table;
  auto bundle = main.bundleWithName(name, "bundle");
  if (!bundle) return table;
  table.bundleFound = true;
  const std::string path = bundle->pathForResource(kTable, "strings");
  if (!path.empty()) table.folder = platform::Bundle::atPath(platform::FileUtil::parentFolder(path));
  return table;
}

// A missing part is looked for again; a found one is kept with its parsed table.
void refresh(TableOf& table, const platform::Bundle& main, const std::string& name) {
  if (table.bundleFound && table.folder) return;
  table = openTable(main, name);
}

std::shared_ptr<Tables> currentTables() {
  const uint64_t generation = qmxAppStringsGeneration();
  const auto main = platform::Bundle::main();
  const std::string bundleName = g_nsBundlename.get();
  std::lock_guard lock(g_mutex);
  if (!g_tables || g_tables->generation != generation || g_tables->mainBundle != main->path() ||
      g_tables->bundleName != bundleName) {
    auto fresh = std::make_shared<Tables>();
    fresh->generation = generation;
    fresh->mainBundle = main->path();
    fresh->bundleName = bundleName;
    g_tables = fresh;
  }
  // Updated in place under the lock; a lookup keeps its own copy of the parts it uses.
  refresh(g_tables->configured, *main, bundleName);
  refresh(g_tables->fallback, *main, kFallbackBundle);
  return std::make_shared<Tables>(*g_tables);
}

// The value of the key in the table; nothing when the table or the key is missing.
std::optional<std::string> lookUp(const TableOf& table, const std::string& key) {
  if (!table.folder) return std::nullopt;
  std::string value = table.folder->localizedString(key, "", kTable);
  if (value == key) return std::nullopt;
  return value;
}

std::optional<std::string> titleOf(const std::string& key, bool logValue) {
  const auto tables = currentTables();
  // The configured bundle, or the fallback one standing in for it.
  const TableOf* first = tables->configured.bundleFound ? &tables->configured
                         : tables->fallback.bundleFound ? &tables->fallback
                                                        : nullptr;
  if (!first) return key;
  auto value = lookUp(*first, key);
  if (logValue && (g_qmxLogLevel.load() & 0x08))
    qmxConsoleLog(platform::format("%@ = %@", key, value.value_or("(null)")));
  if (value) return value;
  if (!tables->fallback.bundleFound) return key;
  return lookUp(tables->fallback, key);
}

}  // namespace

std::optional<std::string> GetTitleByID(intptr_t n) {
  return titleOf(platform::format("Fuction:%ld", static_cast<long>(n)), true);
}

std::optional<std::string> GetActionByID(intptr_t n) {
  return titleOf(platform::format("Action:%ld", static_cast<long>(n)), false);
}
