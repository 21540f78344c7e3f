#pragma once
// Strings tables of the resource bundle and resource lookup.
// A lookup whose result equals its key counts as absent: the caller's default is used.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Bundle;
}

// Full path of name.type in folder (empty = top level) of the resource bundle,
// else of the fallback bundle "qmx"; nullopt when neither holds it.
std::optional<std::string> GetQmxBundlePath(std::string_view name, std::string_view type,
                                            std::string_view folder = {});
// The property list of that name in the folder "plist".
std::optional<std::string> GetQmxBundlePlistPath(std::string_view listName);

void qmxAppInitStrings(bool reset);
// A number that moves whenever the table cache changes: a table loaded into it (also one
// found late, or under a changed bundle name), a reset or reload (also by qmxUpdateBundle).
// While it stays put, every lookup in a cached table gives what it gave before, so a value
// parsed from such a table may be kept together with the number and parsed again only when
// it moves. Read the number before the lookups it covers. A table that is not found is looked
// for again at each lookup: values from it are not covered.
uint64_t qmxAppStringsGeneration();
// The cached bundle of a table (loaded on first use); null when not found or the name is empty.
std::shared_ptr<platform::Bundle> qmxAppStringBundle(std::string_view table);

// A value made from "qmxappsys" settings, for settings read on every answer: kept per thread
// (declare it thread_local) and made again only once the tables changed. `make` reads the
// settings of "qmxappsys" it needs. While that table is not loaded nothing is kept: it is
// looked for at every lookup and may turn up without the generation moving.
template <class T>
class qmxAppSysKept {
 public:
  template <class Make>
  const T& get(Make&& make) {
    uint64_t generation = qmxAppStringsGeneration();
    if (kept_ && generation == generation_) return value_;
    // Made again when the tables changed under `make` (the lookup that finds the table loads
    // it), so what is kept comes from one state of the tables.
    for (int attempt = 0; attempt < 2; ++attempt) {
      value_ = make();
      const bool loaded = qmxAppStringBundle("qmxappsys") != nullptr;
      const uint64_t after = qmxAppStringsGeneration();
      kept_ = loaded && after == generation;
      generation_ = generation;
      if (kept_ || !loaded) break;
      generation = after;
    }
    return value_;
  }

 private:
  uint64_t generation_ = 0;
  bool kept_ = false;
  T value_{};
};

std::string qmxAppStringValue(std::string_view table, std::string_view key, std::string_view defaultValue);
int qmxAppStringInt(std::string_view table, std::string_view key, int defaultValue);
std::string qmxAppSysValueWithDefault(std::string_view key, std::string_view defaultValue);
int qmxAppSysIntValueWithDefault(std::string_view key, int defaultValue);
std::string qmxAppSysValue(std::string_view key);
int qmxAppSysIntValue(std::string_view key);

// Fetches a newer "qmxappupdate" table from "qmxupdate_path" of that table into the
// documents copy of the resource bundle (whose folder must already exist) and reloads
// the tables; then reports progress (total, current) over the files of "qmxupdate_files".
// Blocks while it fetches: call it off the main thread.
void qmxUpdateBundle(const std::function<void(int total, int current)>& progress);
// Fetching one update file is not supported: does nothing and gives false.
bool onDownLoadZipFile(std::string_view fileName, std::string_view basePath);

// The same lookups with the key as receiver (the string extension group).
namespace qmxHttpPrivate {
std::string qmxAppStringValue(std::string_view key, std::string_view table);
int qmxAppStringInt(std::string_view key, std::string_view table);
std::string qmxAppStringValue(std::string_view key, std::string_view table, std::string_view defaultValue);
int qmxAppStringInt(std::string_view key, std::string_view table, int defaultValue);
}  // namespace qmxHttpPrivate
