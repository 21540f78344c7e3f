/*
 * Looks up theme values and colours by key in one of two property-list tables held by a single
 * shared object. The constructor loads both tables. A lookup then picks one by the current
 * g_nSkinType and falls back to a null value, or for colours to the caller's default. Changing the
 * skin number therefore needs no reload.
 */
#include "Vantel/foundation/qmxColorFontManager.h"

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/PropertyList.h"

namespace {

std::optional<platform::Dictionary> readTable(std::string_view listName) {
  const auto path = GetQmxBundlePlistPath(listName);
  // No path gives nullopt, which lookups treat like a table without the key.
  if (!path) return std::nullopt;
  return platform::PropertyList::dictionaryFromFile(*path);
}

}  // namespace

qmxColorFontManager::qmxColorFontManager() { LoadInitData(); }

std::shared_ptr<qmxColorFontManager> qmxColorFontManager::getShareInstance() {
  // The constructor is private, which rules out make_shared; the static local lets concurrent
  // first calls share one construction.
  static const std::shared_ptr<qmxColorFontManager> shared(new qmxColorFontManager());
  return shared;
}

void qmxColorFontManager::LoadInitData() {
  dictData_ = readTable(kBlackListName);
  dictData1_ = readTable(kWhiteListName);
}

bool qmxColorFontManager::isWhiteSkin() {
  const int skin = g_nSkinType.load();
  return skin == 1 || skin == 2;
}

platform::Value qmxColorFontManager::qmxValueForKey(std::string_view key) {
  if (key.empty()) return {};
  const auto manager = getShareInstance();
  const auto& table = isWhiteSkin() ? manager->dictData1_ : manager->dictData_;
  if (!table) return {};
  const platform::Value* v = table->find(key);
  return v ? *v : platform::Value();
}

platform::Color qmxColorFontManager::qmxColorWithKey(std::string_view key, std::string_view blackDefault,
                                                     std::string_view whiteDefault) {
  const platform::Value v = qmxValueForKey(key);
  if (v.isString() && !v.asString()->empty()) return colorWithQmxRGBStr(*v.asString());
  return colorWithQmxRGBStr(isWhiteSkin() ? whiteDefault : blackDefault);
}
