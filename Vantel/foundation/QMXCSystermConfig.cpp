#include "Vantel/foundation/QMXCSystermConfig.h"

#include <atomic>

#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Bundle.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"

using platform::Value;

std::shared_ptr<QMXCSystermConfig> g_pSystermConfig;
qmxGlobalString g_nsInnVer{""};

namespace {

// Set once the list has been read in this process.
std::atomic<bool> g_bListRead{false};

// The message types of the fund lists, whose rows the fund filters may drop.
bool IsNeedFilterQuest(uint32_t nMsgType) {
  // The numbers are not one continuous range: 50127, 50130, 50131 and 50134 to 50136 are absent,
  // so a range test would filter rows of those types too.
  switch (nMsgType) {
    case 50122: case 50123: case 50124: case 50125: case 50126:
    case 50128: case 50129: case 50132: case 50133: case 50137:
      return true;
    default:
      return false;
  }
}

bool isNonEmptyText(const Value* v) { return v && v->isString() && !v->asString()->empty(); }

// Lists written for this system hold texts; a number stands for its decimal text, so a
// list edited by a tool that wrote numbers still reads.
QMXCSystermConfig::Text asStored(const Value* v) {
  // An entry that is neither a text nor a number counts as absent. An empty text is kept as "", so
  // callers that want a fallback for it test for emptiness themselves.
  if (!v) return std::nullopt;
  if (const std::string* s = v->asString()) return *s;
  if (v->isNumber()) return v->description();
  return std::nullopt;
}

int32_t integer(const Value* v) { return v ? v->intValue() : 0; }

// Keeps the low 8 bits and reads them as signed: 257 becomes 1, 200 (0xC8) becomes -56.
int8_t lowByte(const Value* v) { return static_cast<int8_t>(static_cast<uint8_t>(integer(v) & 0xFF)); }

bool boolean(const Value* v) { return v && v->boolValue(); }

// The text-boolean rule; a number or a boolean entry is read as well (see the header).
void textBoolean(const Value* v, bool& field) {
  // An empty text leaves the field alone: RZRQHZLogin given as "" keeps the reset's true, while
  // "N" turns it to false.
  if (isNonEmptyText(v) || (v && v->isNumber())) field = v->boolValue();
}

void presentBoolean(const Value* v, bool& field) {
  // Differs from textBoolean on an empty text, which is present and so is converted:
  // SupportChangeFundPW given as "" turns the default 1 into 0. Only an absent or null entry keeps
  // the field.
  if (v && !v->isNull()) field = v->boolValue();
}

// A text of the main bundle's Info.plist; "" when it has none.
std::string infoText(std::string_view key) {
  const Value& v = platform::Bundle::main()->objectForInfoDictionaryKey(key);
  if (v.isString()) return *v.asString();
  if (v.isNumber()) return v.description();
  return {};
}

// A text that is nothing stays nothing instead of becoming "", so a missing entry can still be
// told from an empty one after the replacements.
QMXCSystermConfig::Text replaced(QMXCSystermConfig::Text text, std::string_view from, std::string_view to) {
  if (!text) return text;
  return platform::replaceAll(*text, from, to);
}

}  // namespace

void QMXCSystermConfig::initShareClass() {
  // The constructor reads the whole list before the global is assigned, so valueOf called during
  // that read still finds no instance and gives empty values.
  if (!g_pSystermConfig) g_pSystermConfig = std::make_shared<QMXCSystermConfig>();
}

std::shared_ptr<QMXCSystermConfig> QMXCSystermConfig::getShareClass() {
  initShareClass();
  return g_pSystermConfig;
}

// Drops only the global's share. A caller still holding the pointer from getShareClass keeps the
// old instance alive, and the next initShareClass makes a separate one.
void QMXCSystermConfig::freeShareClass() { g_pSystermConfig.reset(); }

QMXCSystermConfig::QMXCSystermConfig() { CSystermConfig_(); }

QMXCSystermConfig::~QMXCSystermConfig() { _CSystermConfig(); }

void QMXCSystermConfig::CSystermConfig_() {
  // The reset has to come first: it empties pDict_, without which InitPath would return early on a
  // used instance, and it sets the defaults that the conditional readers leave in place for absent
  // entries.
  _CSystermConfig();
  InitPath(kListName);
}

void QMXCSystermConfig::_CSystermConfig() {
  // A new text setting belongs in this list, or a repeated reset would carry its old value over.
  // nsOrderIconString_ is handled apart because its default is a character, not nothing. Fields
  // not named in this method, such as biPadPureBg_ and clNineCellBG_, keep their current value
  // through a reset.
  for (Text* t : {&strMainTitle_, &strCompanyName_, &strSysFrom_, &sYYBCode_, &sRZRQYYBCode_, &strRegAction_,
                  &strLoginAction_, &strDefWAPURL_, &strDefURLSTR_, &strKHURL_, &strAboutSoftName_,
                  &strAboutCopyright_, &strMZTK_, &strfxts_, &strRegistTips_, &strRegistHelp_, &qmxJHServer_,
                  &qmxiniturl_, &qmxiniturl5_, &nsHelpTipsUrl_, &qmxZXYWWebURL_, &nsFundGSDM_, &nsFundCode_,
                  &defDownColor_, &sellAction_, &etfWithdrawAction_, &rzrqDRLS_, &nineBackColor_, &themeColor_,
                  &hasServiceTool_})
    t->reset();
  pPhoneArray_.reset();
  pDict_.reset();
  nJYServerPort_ = nHQServerPort_ = nZXServerPort_ = nKHServerPort_ = 0;
  nDefaultIndex_ = nJycreditfund_ = qmxJHPort_ = bJHOpen_ = nToolBarHeight_ = nSecLength_ = 0;
  bRZRQHZLogin_ = true;
  bShowbottomTool_ = true;
  bSupportChangeFundPW_ = 1;
  bSupportTBF10_ = bNSupportInfoMine_ = bOldDFCGPWShow_ = bJJDTWithoutModify_ = false;
  bSupportChangeTXPW_ = 0;
  bZXYWisWeb_ = bGPAndZJ_ = bKMKMNormal_ = bHiddenOtherTool_ = false;
  nsOrderIconString_ = "⋮";
}

void QMXCSystermConfig::InitPath(std::string_view listName) {
  if (listName.empty()) return;
  // The process-wide flag alone does not stop a read: a new instance has no pDict_ and reads the
  // list even when an earlier one set the flag. An instance that found no list tries again on the
  // next call.
  if (g_bListRead.load() && pDict_) return;
  g_bListRead = true;
  auto list = GetDictByListName(kListName);
  if (!list) return;
  pDict_ = std::move(*list);
  const platform::Dictionary& d = *pDict_;
  // Gives a null pointer for an absent key, which the readers accept. Results are used at once and
  // not kept, because Registnumber may be added to this same dictionary further down.
  auto at = [&d](std::string_view key) { return d.find(key); };

  nDefaultIndex_ = integer(at("DefaultIndex"));
  strMainTitle_ = asStored(at("MainTitle"));
  strCompanyName_ = asStored(at("CompanyName"));
  strSysFrom_ = asStored(at("CFrom"));
  if (!strSysFrom_ || strSysFrom_->empty()) strSysFrom_ = "qmx.iphone";
  // Order of choice for the version: a non-empty SysFromVer from the list replaces whatever is
  // set; otherwise a version already in g_nsUpVersion stays; only when that is empty is the
  // Info.plist asked.
  if (auto version = asStored(at("SysFromVer")); version && !version->empty()) {
    g_nsUpVersion = *version;
  } else if (g_nsUpVersion.get().empty()) {
    g_nsUpVersion = infoText("CFBundleShortVersionString");
  }

  clNineCellBG_ = 0x091023;
  // Set in code, not read from the list, so no list entry changes them.
  bAddJYAccount_ = bShowDuty_ = bJYLoadMaskCode_ = bAddLoginJY_ = 0;
  nFlashSubmit_ = 0;

  cJiZhongJY_ = lowByte(at("JiZhongJY"));
  sYYBCode_ = asStored(at("YYBCode"));
  sRZRQYYBCode_ = asStored(at("RZRQYYBCode"));
  textBoolean(at("RZRQHZLogin"), bRZRQHZLogin_);
  textBoolean(at("iPadPureBg"), biPadPureBg_);
  strRegAction_ = asStored(at("RegAction"));
  strLoginAction_ = asStored(at("LoginAction"));
  strDefWAPURL_ = asStored(at("DefWAPURL"));
  strDefURLSTR_ = asStored(at("DefURLSTR"));
  strKHURL_ = asStored(at("KHURL"));
  nJYServerPort_ = integer(at("JYServerPort"));
  // JYServerPort must be read before this, as it is the fallback. With JYServerPort 8000 and no
  // HQServerPort the result is 8000, but an explicit "0" counts as given and yields 0.
  if (const Value* hq = at("HQServerPort"); isNonEmptyText(hq) || (hq && hq->isNumber())) {
    nHQServerPort_ = integer(hq);
  } else {
    nHQServerPort_ = nJYServerPort_;
  }
  nZXServerPort_ = integer(at("ZXServerPort"));
  // Here an absent entry, a zero and a negative number all end as 7778, unlike HQServerPort, which
  // borrows the JY port.
  if (nZXServerPort_ <= 0) nZXServerPort_ = 7778;
  nKHServerPort_ = integer(at("KHServerPort"));
  if (nKHServerPort_ <= 0) nKHServerPort_ = 7778;
  cLocalPhoneInfo_ = 1;

  // An absent or empty PhoneList leaves pPhoneArray_ as nothing, not as an empty list.
  if (auto phones = asStored(at("PhoneList")); phones && !phones->empty()) pPhoneArray_ = platform::split(*phones, "&");
  strAboutSoftName_ = asStored(at("AboutSoftName"));
  strAboutCopyright_ = asStored(at("AboutCopyright"));
  strMZTK_ = asStored(at("Disclaimer"));
  strfxts_ = asStored(at("fxts"));
  bUserStockNeedLogin_ = lowByte(at("UserStockNeedLogin"));
  // Held for the marker replacement at the end. An entry present but empty stays an empty number;
  // the default is taken only when asStored gives nothing.
  std::string registNumber;
  if (auto number = asStored(at("Registnumber"))) {
    registNumber = *number;
  } else {
    registNumber = kDefaultRegistNumber;
    // Stored in the held list as well, so a reader of pDict() finds the same number the
    // registration texts show.
    pDict_->set("Registnumber", Value(registNumber));
  }
  strRegistTips_ = asStored(at("RegistTips"));
  strRegistHelp_ = asStored(at("RegistHelp"));
  qmxJHServer_ = asStored(at("qmxJHServer"));
  qmxJHPort_ = integer(at("qmxJHPort"));
  bJHOpen_ = integer(at("qmxJHOpen"));
  // Two list keys feed the one field; a tablet does not fall back to the phone's key when its own
  // is absent.
  qmxiniturl_ = asStored(at(platform::Environment::current().isPad() ? "qmxiniturlipad" : "qmxiniturl"));
  qmxiniturl5_ = asStored(at("qmxiniturl5"));
  nsHelpTipsUrl_ = asStored(at("qmxtipsurl"));
  qmxZXYWWebURL_ = asStored(at("ZXYWWebURL"));
  nOpenReportSplit_ = integer(at("ReportSplit"));
  nShowSysBlock_ = integer(at("ShowSysBlock"));
  nJycreditfund_ = integer(at("Jycreditfund"));
  bSupportTBF10_ = boolean(at("SupportTBF10"));
  bNSupportInfoMine_ = boolean(at("NSupportInfoMine"));
  textBoolean(at("HiddenOtherTool"), bHiddenOtherTool_);
  // Unlike the other switches, a list without this entry (or with an empty text) hides
  // the bottom tool bar, while no list at all keeps the reset's YES.
  {
    const Value* v = at("ShowbottomTool");
    bShowbottomTool_ = (isNonEmptyText(v) || (v && v->isNumber())) && v->boolValue();
  }
  textBoolean(at("OldDFCGPWShow"), bOldDFCGPWShow_);
  textBoolean(at("JJDTWithoutModify"), bJJDTWithoutModify_);
  nsFundGSDM_ = asStored(at("FundGSDM"));
  nsFundCode_ = asStored(at("FundCode"));
  defDownColor_ = asStored(at("DefDownColor"));
  sellAction_ = asStored(at("SellAction"));
  {
    // The fields are int8_t while presentBoolean takes a bool reference, hence the local copies.
    // Each starts from the field's present value, so an absent entry keeps the reset's 1 for the
    // fund password and 0 for the TX one.
    bool fundPW = bSupportChangeFundPW_ != 0;
    presentBoolean(at("SupportChangeFundPW"), fundPW);
    bSupportChangeFundPW_ = fundPW ? 1 : 0;
    bool txPW = bSupportChangeTXPW_ != 0;
    presentBoolean(at("SupportChangeTXPW"), txPW);
    bSupportChangeTXPW_ = txPW ? 1 : 0;
  }
  presentBoolean(at("ZXYWisWeb"), bZXYWisWeb_);
  presentBoolean(at("GPAndZJ"), bGPAndZJ_);
  nToolBarHeight_ = integer(at("ToolBarHeight"));
  if (nToolBarHeight_ <= 0) nToolBarHeight_ = 49;
  bFenShiSupportTrade_ = lowByte(at("FenShiSupportTrade"));
  bSBSpecialPriceType_ = integer(at("SBSpecialPriceType")) != 0;
  bSelectFirstRow_ = lowByte(at("SelectFirstRow"));
  bBuySellWithTrend_ = integer(at("BuySellWithTrend")) != 0;
  bNSearchFunc_ = boolean(at("NSearchFunc"));
  bNSearchFuncJY_ = boolean(at("NSearchFuncJY"));
  bSelectJYTabbar_ = lowByte(at("SelectJYTabbar"));
  bTransType2Content_ = boolean(at("TransType2Content"));
  bNStockNeedHQ_ = boolean(at("NStockNeedHQ"));
  bWudangOnly_ = boolean(at("WudangOnly"));
  etfWithdrawAction_ = asStored(at("ETFWithdrawAction"));
  rzrqDRLS_ = asStored(at("RZRQDRLS"));
  nineBackColor_ = asStored(at("NineBackColor"));
  themeColor_ = asStored(at("ThemeColor"));
  hasServiceTool_ = asStored(at("HasServiceTool"));
  // Uses description() instead of asStored, so a value of another kind also replaces the default;
  // an absent or null entry keeps the "⋮" of the reset.
  if (const Value* icon = at("qmxShowOrderIcon"); icon && !icon->isNull()) nsOrderIconString_ = icon->description();
  nSecLength_ = integer(at("SecLength"));

  strAboutCopyright_ = replaced(strAboutCopyright_, "[-SysVersion-]", infoText("CFBundleVersion"));
  const std::string inner = g_nsInnVer.get();
  strAboutCopyright_ = replaced(strAboutCopyright_, "[-InVersion-]", inner.empty() ? "未指定内部版本号" : inner);
  strRegistTips_ = replaced(strRegistTips_, "[-RegistNumber-]", registNumber);
  // No list entry supplies the phone marker; it gets a fixed wording, which differs between the
  // tips and the help text.
  strRegistTips_ = replaced(strRegistTips_, "[-RegistPhone-]", "未指定注册手机号");
  strRegistHelp_ = replaced(strRegistHelp_, "[-RegistNumber-]", registNumber);
  strRegistHelp_ = replaced(strRegistHelp_, "[-RegistPhone-]", "未指定拨打手机号");
}

platform::Value QMXCSystermConfig::ayDefaultUserStock() const {
  if (!pDict_) return {};
  return (*pDict_)["qmxDefaultUserStock"];
}

bool QMXCSystermConfig::IsFundListed(const Text& list, std::string_view code) const {
  // Tested before the list, so an empty code fails even when there is no filter at all.
  if (code.empty()) return false;
  if (!list || list->empty()) return true;
  // With the list "15&51" the code "510050" passes on its second part and "600000" fails. A list
  // of separators alone, such as "&", is not empty yet has no parts, so it rejects all codes.
  for (const std::string& part : platform::splitNonEmpty(*list, "&"))
    if (code.starts_with(part)) return true;
  return false;
}

bool QMXCSystermConfig::IsFundCompany(std::string_view code) const { return IsFundListed(nsFundGSDM_, code); }

bool QMXCSystermConfig::IsFundCode(std::string_view code) const { return IsFundListed(nsFundCode_, code); }

int64_t QMXCSystermConfig::CheckValidRow(const std::vector<std::string>* row, int64_t nRowIndex, int64_t nComIndex,
                                         int64_t nMsgType, bool bCodeCheck) const {
  // Whatever the filter does not apply to returns 1 here. The column bounds are tested before the
  // cell is read, which the unchecked index below relies on.
  if (nRowIndex <= 0 || !IsNeedFilterQuest(static_cast<uint32_t>(nMsgType)) || !row || nComIndex < 0 ||
      nComIndex >= static_cast<int64_t>(row->size()))
    return 1;
  const std::string& cell = (*row)[static_cast<size_t>(nComIndex)];
  if (cell.empty()) return 0;
  // For type 50122, row 1 and the cell "510050", a FundCode list of "51" gives 1 with bCodeCheck
  // set; without it the same cell is matched against the FundGSDM list.
  return (bCodeCheck ? IsFundCode(cell) : IsFundCompany(cell)) ? 1 : 0;
}
