#pragma once
// QMXCSystermConfig: the application's system settings, read once from the list
// "qmxSystermSetting" (a dictionary; the documents copy wins over the resource bundle's)
// when the one instance is made, and held in g_pSystermConfig. Creating it also sets
// g_nsUpVersion, the version the load-balancing request sends. Most settings are only held
// for the host; the controls, bars and grids read a few through the global, where no
// configuration reads as nothing, 0 or NO (QMXCSystermConfig::valueOf).
//
// Reading rules of the list's entries:
//   as stored       a text as it is (a number gives its decimal text); absent: nothing
//   integer         a number's value, a text's leading decimal integer; absent: 0
//   low byte        the integer rule, kept in 8 bits (256 reads 0)
//   boolean         a number or boolean: not 0; a text: YES when, after blanks, a sign
//                   and leading zeros, it begins with Y, y, T, t or a digit 1-9
//   non-zero        the integer rule is not 0
//   text boolean    the boolean rule for a non-empty text (or a number); else the field
//                   keeps the value the reset gave it
//   present boolean the boolean rule for any entry present; else the field keeps its default
//
// Main thread only: created, read and freed there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Kestrum/base/qmxGlobalString.h"
#include "platform/core/Value.h"

class QMXCSystermConfig;

// The one instance, or nothing.
extern std::shared_ptr<QMXCSystermConfig> g_pSystermConfig;
// The internal version the host may set before the configuration is made ("" at start).
extern qmxGlobalString g_nsInnVer;

// A setting with its getter and its setter.
#define QMX_SYSTERM_SETTING(Type, name, setter)            \
 public:                                                    \
  const Type& name() const { return name##_; }              \
  void setter(Type value) { name##_ = std::move(value); }   \
                                                            \
 private:                                                   \
  Type name##_{};

class QMXCSystermConfig {
 public:
  using Text = std::optional<std::string>;
  using TextList = std::optional<std::vector<std::string>>;

  static constexpr const char* kListName = "qmxSystermSetting";
  // The registration service number used when the list names none.
  static constexpr const char* kDefaultRegistNumber = "10690000";

  // Makes the instance into g_pSystermConfig when there is none.
  static void initShareClass();
  // initShareClass, then the instance.
  static std::shared_ptr<QMXCSystermConfig> getShareClass();
  // Drops the instance; a later initShareClass reads the list again.
  static void freeShareClass();

  // A setting read through g_pSystermConfig; nothing, 0 or NO when there is no instance:
  //   QMXCSystermConfig::valueOf(&QMXCSystermConfig::nToolBarHeight)
  template <class Getter>
  static auto valueOf(Getter getter) {
    using T = std::decay_t<std::invoke_result_t<Getter, const QMXCSystermConfig&>>;
    if (!g_pSystermConfig) return T{};
    return T(((*g_pSystermConfig).*getter)());
  }

  // A fresh instance: reset, then the list read (CSystermConfig_).
  QMXCSystermConfig();
  ~QMXCSystermConfig();
  QMXCSystermConfig(const QMXCSystermConfig&) = delete;
  QMXCSystermConfig& operator=(const QMXCSystermConfig&) = delete;

  // The reset: every text, list and dictionary dropped, the defaults set.
  void _CSystermConfig();
  // _CSystermConfig, then InitPath with the list name.
  void CSystermConfig_();
  // Reads the settings, once per instance (an empty name reads nothing). The list read is
  // always "qmxSystermSetting", whatever name is given.
  void InitPath(std::string_view listName);

  // The list's entry "qmxDefaultUserStock" (the host's default user stocks), or null.
  platform::Value ayDefaultUserStock() const;

  // The fund filters: YES when the code begins with one of the parts of the filter list
  // (parts separated by "&", empty parts skipped); every non-empty code passes an empty
  // list; an empty code never passes.
  bool IsFundCompany(std::string_view code) const;
  bool IsFundCode(std::string_view code) const;
  // 1 when the grid row remains, 0 when the fund filter drops it. Only the message types
  // of the fund lists are filtered, never the title row (index 0 or below), and a column
  // outside the row keeps it.
  int64_t CheckValidRow(const std::vector<std::string>* row, int64_t nRowIndex, int64_t nComIndex, int64_t nMsgType,
                        bool bCodeCheck) const;

  // The list itself; nothing when there is no list.
  QMX_SYSTERM_SETTING(std::optional<platform::Dictionary>, pDict, setPDict)
  QMX_SYSTERM_SETTING(int32_t, nDefaultIndex, setNDefaultIndex)
  QMX_SYSTERM_SETTING(Text, strMainTitle, setStrMainTitle)
  QMX_SYSTERM_SETTING(Text, strCompanyName, setStrCompanyName)
  QMX_SYSTERM_SETTING(Text, strSysFrom, setStrSysFrom)
  QMX_SYSTERM_SETTING(uint32_t, clNineCellBG, setClNineCellBG)
  QMX_SYSTERM_SETTING(int8_t, bAddJYAccount, setBAddJYAccount)
  QMX_SYSTERM_SETTING(int8_t, bShowDuty, setBShowDuty)
  QMX_SYSTERM_SETTING(int8_t, bJYLoadMaskCode, setBJYLoadMaskCode)
  QMX_SYSTERM_SETTING(int32_t, nFlashSubmit, setNFlashSubmit)
  QMX_SYSTERM_SETTING(int8_t, cJiZhongJY, setCJiZhongJY)
  QMX_SYSTERM_SETTING(Text, sYYBCode, setSYYBCode)
  QMX_SYSTERM_SETTING(Text, sRZRQYYBCode, setSRZRQYYBCode)
  QMX_SYSTERM_SETTING(bool, bRZRQHZLogin, setBRZRQHZLogin)
  QMX_SYSTERM_SETTING(bool, biPadPureBg, setBiPadPureBg)
  QMX_SYSTERM_SETTING(Text, strRegAction, setStrRegAction)
  QMX_SYSTERM_SETTING(Text, strLoginAction, setStrLoginAction)
  QMX_SYSTERM_SETTING(Text, strDefWAPURL, setStrDefWAPURL)
  QMX_SYSTERM_SETTING(Text, strDefURLSTR, setStrDefURLSTR)
  QMX_SYSTERM_SETTING(Text, strKHURL, setStrKHURL)
  QMX_SYSTERM_SETTING(int32_t, nJYServerPort, setNJYServerPort)
  QMX_SYSTERM_SETTING(int32_t, nHQServerPort, setNHQServerPort)
  QMX_SYSTERM_SETTING(int32_t, nZXServerPort, setNZXServerPort)
  QMX_SYSTERM_SETTING(int32_t, nKHServerPort, setNKHServerPort)
  QMX_SYSTERM_SETTING(int8_t, cLocalPhoneInfo, setCLocalPhoneInfo)
  QMX_SYSTERM_SETTING(TextList, pPhoneArray, setPPhoneArray)
  QMX_SYSTERM_SETTING(Text, strAboutSoftName, setStrAboutSoftName)
  QMX_SYSTERM_SETTING(Text, strAboutCopyright, setStrAboutCopyright)
  QMX_SYSTERM_SETTING(Text, strMZTK, setStrMZTK)
  QMX_SYSTERM_SETTING(Text, strfxts, setStrfxts)
  QMX_SYSTERM_SETTING(int8_t, bUserStockNeedLogin, setBUserStockNeedLogin)
  QMX_SYSTERM_SETTING(Text, strRegistTips, setStrRegistTips)
  QMX_SYSTERM_SETTING(Text, strRegistHelp, setStrRegistHelp)
  QMX_SYSTERM_SETTING(Text, qmxJHServer, setQmxJHServer)
  QMX_SYSTERM_SETTING(int32_t, qmxJHPort, setQmxJHPort)
  QMX_SYSTERM_SETTING(int32_t, bJHOpen, setBJHOpen)
  QMX_SYSTERM_SETTING(Text, qmxiniturl, setQmxiniturl)
  QMX_SYSTERM_SETTING(Text, qmxiniturl5, setQmxiniturl5)
  QMX_SYSTERM_SETTING(Text, nsHelpTipsUrl, setNsHelpTipsUrl)
  QMX_SYSTERM_SETTING(Text, qmxZXYWWebURL, setQmxZXYWWebURL)
  QMX_SYSTERM_SETTING(int32_t, nOpenReportSplit, setNOpenReportSplit)
  QMX_SYSTERM_SETTING(int32_t, nShowSysBlock, setNShowSysBlock)
  QMX_SYSTERM_SETTING(int32_t, nJycreditfund, setNJycreditfund)
  QMX_SYSTERM_SETTING(bool, bSupportTBF10, setBSupportTBF10)
  QMX_SYSTERM_SETTING(bool, bNSupportInfoMine, setBNSupportInfoMine)
  QMX_SYSTERM_SETTING(bool, bHiddenOtherTool, setBHiddenOtherTool)
  QMX_SYSTERM_SETTING(bool, bShowbottomTool, setBShowbottomTool)
  QMX_SYSTERM_SETTING(bool, bOldDFCGPWShow, setBOldDFCGPWShow)
  QMX_SYSTERM_SETTING(bool, bJJDTWithoutModify, setBJJDTWithoutModify)
  QMX_SYSTERM_SETTING(Text, nsFundGSDM, setNsFundGSDM)
  QMX_SYSTERM_SETTING(Text, nsFundCode, setNsFundCode)
  QMX_SYSTERM_SETTING(Text, defDownColor, setDefDownColor)
  QMX_SYSTERM_SETTING(Text, sellAction, setSellAction)
  QMX_SYSTERM_SETTING(int8_t, bSupportChangeFundPW, setBSupportChangeFundPW)
  QMX_SYSTERM_SETTING(int8_t, bSupportChangeTXPW, setBSupportChangeTXPW)
  QMX_SYSTERM_SETTING(bool, bZXYWisWeb, setBZXYWisWeb)
  QMX_SYSTERM_SETTING(bool, bGPAndZJ, setBGPAndZJ)
  QMX_SYSTERM_SETTING(int32_t, nToolBarHeight, setNToolBarHeight)
  QMX_SYSTERM_SETTING(int8_t, bFenShiSupportTrade, setBFenShiSupportTrade)
  QMX_SYSTERM_SETTING(bool, bSBSpecialPriceType, setBSBSpecialPriceType)
  QMX_SYSTERM_SETTING(int8_t, bSelectFirstRow, setBSelectFirstRow)
  QMX_SYSTERM_SETTING(bool, bBuySellWithTrend, setBBuySellWithTrend)
  QMX_SYSTERM_SETTING(bool, bNSearchFunc, setBNSearchFunc)
  QMX_SYSTERM_SETTING(bool, bNSearchFuncJY, setBNSearchFuncJY)
  QMX_SYSTERM_SETTING(int8_t, bSelectJYTabbar, setBSelectJYTabbar)
  QMX_SYSTERM_SETTING(bool, bTransType2Content, setBTransType2Content)
  QMX_SYSTERM_SETTING(bool, bNStockNeedHQ, setBNStockNeedHQ)
  QMX_SYSTERM_SETTING(bool, bWudangOnly, setBWudangOnly)
  QMX_SYSTERM_SETTING(Text, etfWithdrawAction, setEtfWithdrawAction)
  QMX_SYSTERM_SETTING(Text, rzrqDRLS, setRzrqDRLS)
  QMX_SYSTERM_SETTING(Text, nineBackColor, setNineBackColor)
  QMX_SYSTERM_SETTING(Text, themeColor, setThemeColor)
  QMX_SYSTERM_SETTING(Text, hasServiceTool, setHasServiceTool)
  QMX_SYSTERM_SETTING(Text, nsOrderIconString, setNsOrderIconString)
  QMX_SYSTERM_SETTING(int32_t, nSecLength, setNSecLength)
  QMX_SYSTERM_SETTING(bool, bKMKMNormal, setBKMKMNormal)

 private:
  bool IsFundListed(const Text& list, std::string_view code) const;

  int8_t bAddLoginJY_ = 0;  // set with the fixed values; has no accessor
};

#undef QMX_SYSTERM_SETTING
