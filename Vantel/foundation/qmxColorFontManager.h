#pragma once
// qmxColorFontManager: the theme tables of the two skins, read once from the resource
// bundle's lists "qmxColorFontFileBlack" and "qmxColorFontFileWhite" (plist folder, the
// configured bundle before the fallback one) when the shared manager is first used, and
// never again. The white table serves g_nSkinType 1 and 2, the black one every other
// value; the skin is read anew at every lookup. The theme methods (qmxThemeColor.h,
// qmxThemeFont.h) read the tables through this class only.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/ui/Color.h"

class qmxColorFontManager {
 public:
  static constexpr const char* kBlackListName = "qmxColorFontFileBlack";
  static constexpr const char* kWhiteListName = "qmxColorFontFileWhite";

  // The shared manager, made (and its tables loaded) on the first call, from any thread
  // once; never freed.
  static std::shared_ptr<qmxColorFontManager> getShareInstance();

  // True for the skin numbers of the white skin (1 and 2).
  static bool isWhiteSkin();
  // The value of the key in the table of the skin in force (exact key); null for an empty
  // key (without touching the tables), a missing table or a missing key.
  static platform::Value qmxValueForKey(std::string_view key);
  // The colour of the key's RGB string when it has a non-empty one, else the default of
  // the skin in force (RGB strings).
  static platform::Color qmxColorWithKey(std::string_view key, std::string_view blackDefault,
                                         std::string_view whiteDefault);

  qmxColorFontManager(const qmxColorFontManager&) = delete;
  qmxColorFontManager& operator=(const qmxColorFontManager&) = delete;

  // Reads both tables (a missing or unreadable list leaves nothing).
  void LoadInitData();

  // The tables; main thread only when they are replaced (tests, hosts).
  const std::optional<platform::Dictionary>& dictData() const { return dictData_; }
  void setDictData(std::optional<platform::Dictionary> dict) { dictData_ = std::move(dict); }
  const std::optional<platform::Dictionary>& dictData1() const { return dictData1_; }
  void setDictData1(std::optional<platform::Dictionary> dict) { dictData1_ = std::move(dict); }

 private:
  qmxColorFontManager();

  std::optional<platform::Dictionary> dictData_;   // black skin
  std::optional<platform::Dictionary> dictData1_;  // white skin
};
