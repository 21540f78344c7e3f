#include "Kestrum/base/qmxListFile.h"

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"

using platform::Array;
using platform::Dictionary;
using platform::FileUtil;
using platform::PropertyList;
using platform::Value;

namespace {

// Files the system keeps for itself (server lists, settings) are private to the user.
constexpr unsigned kDataFileMode = 0600;

template <typename T>
std::optional<T> readKind(const std::string& path);
template <>
std::optional<Dictionary> readKind<Dictionary>(const std::string& path) {
  return PropertyList::dictionaryFromFile(path);
}
template <>
std::optional<Array> readKind<Array>(const std::string& path) {
  return PropertyList::arrayFromFile(path);
}

bool writePlist(const Value& value, const std::string& path) {
  auto xml = PropertyList::toXml(value);
  return xml && FileUtil::writeAtomically(path, *xml, kDataFileMode);
}

template <typename T>
std::optional<T> getByListName(std::string_view listName) {
  if (listName.empty()) return std::nullopt;
  // A documents copy that does not parse as this kind (an empty file left by a failed
  // write, a list of the other kind) falls through to the shipped copy.
  if (auto path = GetPathWithListName(listName, false)) {
    if (auto found = readKind<T>(*path)) return found;
  }
  if (auto path = GetQmxBundlePlistPath(listName)) {
    if (auto found = readKind<T>(*path)) return found;
  }
  return readKind<T>(std::string(listName));
}

template <typename T>
bool setByListName(const T* container, std::string_view listName) {
  if (!container) return false;
  auto path = GetPathWithListName(listName, true);
  if (!path || path->empty()) return false;
  return writePlist(Value(*container), *path);
}

template <typename T>
bool writeApplicationData(const T* container, std::string_view fileName) {
  if (!container) return false;
  auto path = GetDocumentPath(fileName, true);
  if (!path) return false;
  return writePlist(Value(*container), *path);
}

template <typename T>
std::optional<T> readApplicationData(std::string_view fileName) {
  auto path = GetDocumentPath(fileName, false);
  if (!path) return std::nullopt;
  return readKind<T>(*path);
}

}  // namespace

std::optional<std::string> GetDocumentPath(std::string_view fileName, bool create) {
  // Names may come from lists and answers: only a relative path that stays inside the
  // documents folder is accepted.
  if (!FileUtil::isSafeRelativePath(fileName)) return std::nullopt;
  const std::string documents = platform::AppFolders::documents();
  if (documents.empty()) return std::nullopt;
  std::string path = FileUtil::join(documents, fileName);
  if (FileUtil::exists(path)) return path;

  if (g_qmxLogLevel & 0x08) qmxConsoleLog(platform::format("document路径:%@", documents));
  if (!create) return std::nullopt;
  // Only the documents folder itself is made: a name with a missing sub-folder keeps
  // its path, and the write that follows fails.
  FileUtil::createPrivateFolder(documents);
  FileUtil::createPrivateFile(path);
  return path;
}

std::optional<std::string> GetPathWithListName(std::string_view listName, bool create) {
  if (listName.empty()) return std::nullopt;
  return GetDocumentPath(platform::format("%@.plist", listName), create);
}

std::optional<Dictionary> GetDictByListName(std::string_view listName) { return getByListName<Dictionary>(listName); }

bool SetDictByListName(const Dictionary* dict, std::string_view listName) { return setByListName(dict, listName); }

std::optional<Array> GetArrayByListName(std::string_view listName) { return getByListName<Array>(listName); }

bool SetArrayByListName(const Array* array, std::string_view listName) { return setByListName(array, listName); }

bool writeApplicationDictData(const Dictionary* dict, std::string_view fileName) {
  return writeApplicationData(dict, fileName);
}

std::optional<Dictionary> readApplicationDictData(std::string_view fileName) {
  return readApplicationData<Dictionary>(fileName);
}

bool writeApplicationAryData(const Array* array, std::string_view fileName) {
  return writeApplicationData(array, fileName);
}

std::optional<Array> readApplicationAryData(std::string_view fileName) { return readApplicationData<Array>(fileName); }

void qmxSetUserData(std::string_view key, const Value& value) { platform::UserDefaults::standard()->set(key, value); }

std::optional<std::string> qmxGetUserData(std::string_view key) {
  return platform::UserDefaults::standard()->stringForKey(key);
}
