/*
 * Builds the settings in layers: init sets the defaults for the device, ReadData lays the saved
 * list over them, and fallbacks then replace custom periods still at 0 and a date margin below 1.
 * The draw font and its sample sizes are derived at the end, through setDrawTxtSize. SaveData
 * writes the keys that ReadData looks up, so the two have to change together. The refresh interval
 * is atomic and its observers sit behind a mutex; the remaining fields are plain members.
 */
#include "Kestrum/base/qmxTechSetting.h"

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"

using platform::Color;
using platform::Dictionary;
using platform::Value;

namespace {

// One row of the default table: the code becomes the map key, the rest goes to the qmxtechParamSet
// constructor. The parameter count is independent of valueNums: KDJ has three names but one
// parameter, OBV has none.
struct BuiltInSet {
  const char* code;
  const char* kindName;
  int32_t valueNums;
  std::vector<std::string> ayNames;
  std::vector<int> ayParams;
};

// Every indicator the chart screens draw; there is no 1901. The MA set (1900) differs on
// tablets and is made apart.
const std::vector<BuiltInSet>& builtInSets() {
  static const std::vector<BuiltInSet> sets = {
      {"1902", "", 3, {"MACD(%d,%d,%d)", "DIF", "DEA"}, {9, 12, 26}},
      {"1903", "DMI(%d)", 4, {"+DI", "-DI", "ADX", "ADXR"}, {7}},
      {"1904", "DMA(%d,%d)", 2, {"DMA", "AMA"}, {10, 50}},
      {"1905", "TRIX(%d,%d)", 2, {"TRIX", "TMA"}, {12, 20}},
      {"1906", "BRAR(%d,%d)", 2, {"BR", "AR"}, {26}},
      {"1907", "VR(%d)", 1, {" "}, {24}},
      {"1908", "OBV", 1, {" "}, {}},
      {"1909", "ASI", 1, {" "}, {}},
      {"1910", "EMV(%d,%d)", 2, {"EMV", "EMVA"}, {14, 9}},
      {"1911", "WVAD(%d)", 1, {" "}, {6}},
      {"1912", "RSI(%d,%d)", 3, {"%d", "%d", "%d"}, {6, 12, 24}},
      {"1913", "", 1, {"WR(%d)"}, {10}},
      {"1914", "KDJ(%d)", 3, {"K", "D", "J"}, {9}},
      {"1915", "CCI(%d)", 1, {" "}, {14}},
      {"1916", "ROC(%d)", 2, {"ROC", "MAROC"}, {12, 6}},
      {"1917", "BOLL(%d,%d)", 3, {"MID", "UP", "LOW"}, {20, 2}},
      {"1918", "BIAS(%d,%d,%d)", 3, {"%d", "%d", "%d"}, {6, 12, 24}},
      {"1919", "EXPMA(%d,%d)", 2, {"%d", "%d"}, {12, 50}},
      {"1920", "CR(%d,%d,%d,%d,%d)", 5, {"CR", "A", "B", "C", "D"}, {26, 10, 20, 40, 62}},
      {"1921", "SAR(%d)", 4, {" ", " ", " ", " "}, {4}},
  };
  return sets;
}

// Joins one "%d" per line with commas, so 3 gives "MA(%d,%d,%d)". The joined text is passed as an
// argument, not as the pattern, so its own "%d" survive as placeholders to be filled later.
std::string maTitle(int32_t lines) {
  std::string formats = "%d";
  for (int32_t i = 1; i < lines; ++i) formats += ",%d";
  return platform::format("MA(%@)", formats);
}

}  // namespace

std::shared_ptr<qmxTechSetting> qmxTechSetting::getInstance() {
  // The static local is initialised once even when several threads make the first call together.
  static const std::shared_ptr<qmxTechSetting> instance = create();
  return instance;
}

std::shared_ptr<qmxTechSetting> qmxTechSetting::create() {
  // The constructor is private, which std::make_shared could not reach, hence the plain new.
  std::shared_ptr<qmxTechSetting> setting(new qmxTechSetting);
  setting->init();
  return setting;
}

void qmxTechSetting::buildDefaultParamSets(bool tablet) {
  techParamSetting_.clear();
  // Names and parameters are given for five lines even when a phone starts with three.
  // setTechParamSettingMAnum can then raise the count to 5 by changing only the number and the
  // title.
  techParamSetting_[kMACode] = std::make_shared<qmxtechParamSet>(
      maTitle(tablet ? 5 : 3), tablet ? 5 : 3, std::vector<std::string>(5, "%d"), std::vector<int>{5, 10, 20, 60, 120});
  for (const BuiltInSet& s : builtInSets())
    techParamSetting_[s.code] = std::make_shared<qmxtechParamSet>(s.kindName, s.valueNums, s.ayNames, s.ayParams);
}

void qmxTechSetting::init() {
  const platform::Environment env = platform::Environment::current();
  ayParamColors_.clear();
  for (uint64_t rgb : {0xFFFFFFu, 0xFFFF00u, 0xFF00FFu, 0x00FF00u, 0x0000FFu, 0xFF8400u, 0x00E600u})
    ayParamColors_.push_back(colorWithRGBULong(rgb));
  buildDefaultParamSets(env.isPad());

  upColor_ = colorWithRGBULong(0xFF0000);
  downColor_ = colorWithRGBULong(0x00BB33);
  balanceColor_ = colorWithRGBULong(0xFFFFFF);
  kLineUpColor_ = colorWithRGBULong(0xFF0000);
  kLineDownColor_ = colorWithRGBULong(0x00FFFF);
  sumColor_ = colorWithRGBULong(0x11FFFF);
  backgroundColor_ = colorWithRGBULong(0x1B1B1B);
  gridColor_ = colorWithRGBULong(0x282828);
  cursorColor_ = colorWithRGBULong(0xFFFFFF);
  hideGridColor_ = colorWithRGBULong(0x606060);
  fixTxtColor_ = colorWithRGBULong(0xCCCCCC);
  axisTxtColor_ = colorWithRGBULong(0xFFFFCC);
  tipBackColor_ = colorWithRGBULong(0x111111);

  // The larger phones get larger report text. They are told apart by their portrait screen
  // size, so a start in landscape picks the same sizes.
  const platform::Size screen = env.screenSize;
  // The match is exact, so any other phone size falls through to the 11 and 15 point texts below.
  const bool largePhone =
      (screen.width == 375 && screen.height == 667) || (screen.width == 414 && screen.height == 736);
  if (env.isPad()) {
    drawTxtSize_ = 15;
    reportTxtSize_ = 14.5;
  } else if (largePhone) {
    drawTxtSize_ = 12.5;
    reportTxtSize_ = 17;
  } else {
    drawTxtSize_ = 11;
    reportTxtSize_ = 15;
  }

  // Stored directly, without announcing a change; ReadData below uses the setter instead.
  nRequestTimer_ = 5;
  nKLineChuQuan_ = 0;
  nAutoUseFastServer_ = 1;
  nAutoTestServer_ = 1;
  nDateMargin_ = 6;
  nMenuType_ = 0;
  // 0 stands for "not set" until the saved list has been read; the checks after ReadData turn a
  // remaining 0 into 2 days and 3 minutes.
  nTechCustomDay_ = 0;
  nTechCustomMin_ = 0;

  // Has to follow the defaults, because it overwrites just the values it finds.
  ReadData();

  if (nTechCustomDay_ == 0) nTechCustomDay_ = 2;
  if (nTechCustomMin_ == 0) nTechCustomMin_ = 3;
  // A saved margin of 0 or less becomes 30, while a margin absent from the list keeps the 6 set
  // above.
  if (nDateMargin_ < 1) nDateMargin_ = 30;
  // Nothing else in init makes the font or measures the sample sizes, so this call is needed even
  // though the size itself is unchanged.
  setDrawTxtSize(drawTxtSize_);
}

void qmxTechSetting::ReadData() {
  const std::optional<Dictionary> saved = GetDictByListName(kListName);
  if (!saved || saved->empty()) return;

  // Yields no value when the entry gives no integer; each assignment below is then skipped and the
  // setting keeps what it had.
  const auto read = [&saved](const char* key) { return qmxSavedInteger(qmxObjectForKey(*saved, key)); };
  // Sign-extended, as the 32-bit reading is widened.
  const auto widened = [](int32_t v) { return static_cast<uint64_t>(static_cast<int64_t>(v)); };

  // Goes through the setter so that observers learn of a changed interval when the list is read
  // again later.
  if (auto v = read("RequestTimer")) setNRequestTimer(*v);
  // A period of 0 would make every channel's refresh timer fire without pause; the setting
  // itself keeps its 0 (which stops the ticks), the global period keeps its last value.
  if (nRequestTimer() > 0) g_nTime = nRequestTimer();
  if (auto v = read("DateMargin")) nDateMargin_ = *v;
  if (auto v = read("MenuType")) nMenuType_ = *v;
  if (auto v = read("AutoUseFastServer")) nAutoUseFastServer_ = *v;
  if (auto v = read("AutoTestServer")) nAutoTestServer_ = *v;
  if (auto v = read("KLineChuQuan")) nKLineChuQuan_ = widened(*v);
  if (auto v = read("TechCustomDay")) nTechCustomDay_ = widened(*v);
  if (auto v = read("TechCustomMin")) nTechCustomMin_ = widened(*v);

  const Value* sets = saved->find("TechParamSetting");
  if (!sets || !sets->isDictionary()) return;
  for (const auto& [key, value] : *sets->asDictionary()) {
    const Dictionary* form = value.asDictionary();
    // An empty form is skipped, which leaves the built-in set for that code in place.
    if (!form || form->empty()) continue;
    auto set = std::make_shared<qmxtechParamSet>();
    set->setJsonData(*form);
    // A saved set replaces the whole set under its code; codes not in the list keep theirs.
    // Passing the key through an integer gives plain decimal text, the form kMACode and the table
    // use.
    techParamSetting_[std::to_string(platform::intValue(key))] = std::move(set);
  }
}

bool qmxTechSetting::SaveData() const {
  Dictionary dict;
  dict.set("RequestTimer", platform::format("%d", nRequestTimer()));
  dict.set("AutoTestServer", platform::format("%d", nAutoTestServer_));
  dict.set("AutoUseFastServer", platform::format("%d", nAutoUseFastServer_));
  dict.set("DateMargin", platform::format("%d", nDateMargin_));
  dict.set("MenuType", platform::format("%d", nMenuType_));
  // Any value other than 0 is written as "1", so a stored 5 comes back as 1.
  dict.set("KLineChuQuan", nKLineChuQuan_ != 0 ? "1" : "0");
  dict.set("TechCustomDay", platform::format("%lu", nTechCustomDay_));
  dict.set("TechCustomMin", platform::format("%lu", nTechCustomMin_));
  Dictionary sets;
  for (const auto& [code, set] : techParamSetting_) {
    // A null set can arrive through setTechParamSetting; it is left out of the list.
    if (set) sets.set(code, set->GetJsonData());
  }
  dict.set("TechParamSetting", std::move(sets));
  return SetDictByListName(&dict, kListName);
}

void qmxTechSetting::setDrawTxtSize(double size) {
  drawTxtSize_ = size;
  // The font must be replaced before measuring, since the three sizes below are taken from it.
  drawTxtFont_ = platform::Font::named(g_nsFontName.get(), size > 0 ? size : g_fDefaultFontSize.load());
  const std::shared_ptr<const platform::TextMeasurer> measurer = platform::TextMeasurer::current();
  chinaTxtSize_ = measurer->sizeOfLine("新", drawTxtFont_);
  englishTxtSize_ = measurer->sizeOfLine("A", drawTxtFont_);
  numberTxtSize_ = measurer->sizeOfLine("8", drawTxtFont_);
}

Color qmxTechSetting::getparamcolor(int32_t index) const {
  // The negative test comes before the cast to an unsigned type. With the seven default colours, 0
  // to 6 are valid and 7 gives white.
  if (index < 0 || static_cast<size_t>(index) >= ayParamColors_.size()) return Color::whiteColor();
  return ayParamColors_[static_cast<size_t>(index)];
}

int32_t qmxTechSetting::getTechParamSettingMAnum() const {
  auto it = techParamSetting_.find(kMACode);
  if (it == techParamSetting_.end() || !it->second) return 3;
  return it->second->valueNums();
}

void qmxTechSetting::setTechParamSettingMAnum(int32_t n) {
  if (n < 1 || n > 5) return;
  auto it = techParamSetting_.find(kMACode);
  if (it == techParamSetting_.end() || !it->second) return;
  // The count and the title change together, so the title keeps one placeholder per line. The set
  // is modified in place, and every holder of the shared pointer sees it.
  it->second->setValueNums(n);
  it->second->setKindName(maTitle(n));
}

void qmxTechSetting::setNRequestTimer(int32_t seconds) {
  // The exchange stores the new value and fetches the old one in a single atomic step. Going from
  // 5 to 10 calls each observer with (10, 5); setting 5 again calls none.
  const int32_t old = nRequestTimer_.exchange(seconds);
  if (old == seconds) return;
  std::vector<RequestTimerObserver> snapshot;
  {
    // Observers are copied under the lock and called after it is released. The mutex is not
    // recursive, so calling them inside would deadlock an observer that adds or removes one. An
    // observer removed during the calls may still be called once from the copy.
    std::lock_guard lock(observerMutex_);
    for (const auto& [token, observer] : observers_) snapshot.push_back(observer);
  }
  for (const RequestTimerObserver& observer : snapshot) observer(seconds, old);
}

qmxTechSetting::ObserverToken qmxTechSetting::addRequestTimerObserver(RequestTimerObserver observer) {
  if (!observer) return 0;
  std::lock_guard lock(observerMutex_);
  // Tokens start at 1, which keeps 0 free to mean "not registered"; removing 0 or an unknown token
  // erases nothing.
  const ObserverToken token = nextToken_++;
  observers_.emplace(token, std::move(observer));
  return token;
}

void qmxTechSetting::removeRequestTimerObserver(ObserverToken token) {
  std::lock_guard lock(observerMutex_);
  observers_.erase(token);
}
