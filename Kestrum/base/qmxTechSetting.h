#pragma once
// qmxTechSetting: the user's chart and refresh settings, one shared object: the parameter
// sets of the 21 technical indicators, the chart colours, the drawing and report text
// sizes, the quote refresh interval and a few chart and server switches. Built from
// defaults, then overlaid with the list "qmxCustomSetting" (the documents copy wins over
// the resource bundle's); SaveData writes the current values back. Colours and text sizes
// are never saved.
//
// List "qmxCustomSetting" (a dictionary; every scalar is written as text):
//   "RequestTimer" "AutoTestServer" "AutoUseFastServer" "DateMargin" "MenuType"   "%d"
//   "KLineChuQuan"       "1" when not 0, else "0"
//   "TechCustomDay" "TechCustomMin"                                               "%lu"
//   "TechParamSetting"   indicator code text -> the set's dictionary form
//
// Threads: nRequestTimer may be read from any thread (the channels' refresh tick); every
// other member belongs to the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kestrum/base/qmxtechParamSet.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

class qmxTechSetting {
 public:
  // Indicator code as decimal text ("1900") to its set.
  using TechParamSettings = std::map<std::string, std::shared_ptr<qmxtechParamSet>>;
  // Told of every change of nRequestTimer, on the thread that made it.
  using RequestTimerObserver = std::function<void(int32_t newValue, int32_t oldValue)>;
  using ObserverToken = uint64_t;

  static constexpr const char* kListName = "qmxCustomSetting";
  static constexpr const char* kMACode = "1900";

  // The shared object, made on the first call and never freed.
  static std::shared_ptr<qmxTechSetting> getInstance();
  // A new object: the defaults for the current device, overlaid with the saved list.
  static std::shared_ptr<qmxTechSetting> create();

  qmxTechSetting(const qmxTechSetting&) = delete;
  qmxTechSetting& operator=(const qmxTechSetting&) = delete;

  // Writes the list from the current values; false when it cannot be written.
  bool SaveData() const;
  // Overlays the saved values. A missing or empty list changes nothing (g_nTime included).
  void ReadData();

  // Stores the size and rebuilds drawTxtFont (g_nsFontName at that size, or at
  // g_fDefaultFontSize when it is not above 0) and the three sample sizes.
  void setDrawTxtSize(double size);
  // The indicator line colour at the index; white outside the list.
  platform::Color getparamcolor(int32_t index) const;
  // valueNums of the MA set; 3 without one.
  int32_t getTechParamSettingMAnum() const;
  // 1 to 5 MA lines: valueNums n and the title "MA(%d,...)" with n "%d". Other n, or no MA
  // set, change nothing.
  void setTechParamSettingMAnum(int32_t n);

  // Changes of nRequestTimer (also those ReadData makes) are announced to the observers
  // until their token is removed; an empty observer is not kept and gets token 0. An
  // observer must not capture its owner strongly (the shared object is never freed).
  ObserverToken addRequestTimerObserver(RequestTimerObserver observer);
  void removeRequestTimerObserver(ObserverToken token);

  const std::vector<platform::Color>& ayParamColors() const { return ayParamColors_; }
  void setAyParamColors(std::vector<platform::Color> colors) { ayParamColors_ = std::move(colors); }
  const TechParamSettings& techParamSetting() const { return techParamSetting_; }
  void setTechParamSetting(TechParamSettings settings) { techParamSetting_ = std::move(settings); }

  const platform::Color& upColor() const { return upColor_; }
  void setUpColor(const platform::Color& c) { upColor_ = c; }
  const platform::Color& downColor() const { return downColor_; }
  void setDownColor(const platform::Color& c) { downColor_ = c; }
  const platform::Color& balanceColor() const { return balanceColor_; }
  void setBalanceColor(const platform::Color& c) { balanceColor_ = c; }
  const platform::Color& kLineUpColor() const { return kLineUpColor_; }
  void setKLineUpColor(const platform::Color& c) { kLineUpColor_ = c; }
  const platform::Color& kLineDownColor() const { return kLineDownColor_; }
  void setKLineDownColor(const platform::Color& c) { kLineDownColor_ = c; }
  const platform::Color& sumColor() const { return sumColor_; }
  void setSumColor(const platform::Color& c) { sumColor_ = c; }
  const platform::Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const platform::Color& c) { backgroundColor_ = c; }
  const platform::Color& gridColor() const { return gridColor_; }
  void setGridColor(const platform::Color& c) { gridColor_ = c; }
  const platform::Color& cursorColor() const { return cursorColor_; }
  void setCursorColor(const platform::Color& c) { cursorColor_ = c; }
  const platform::Color& hideGridColor() const { return hideGridColor_; }
  void setHideGridColor(const platform::Color& c) { hideGridColor_ = c; }
  const platform::Color& fixTxtColor() const { return fixTxtColor_; }
  void setFixTxtColor(const platform::Color& c) { fixTxtColor_ = c; }
  const platform::Color& axisTxtColor() const { return axisTxtColor_; }
  void setAxisTxtColor(const platform::Color& c) { axisTxtColor_ = c; }
  const platform::Color& tipBackColor() const { return tipBackColor_; }
  void setTipBackColor(const platform::Color& c) { tipBackColor_ = c; }

  // Text size of quote report views, points.
  double reportTxtSize() const { return reportTxtSize_; }
  void setReportTxtSize(double size) { reportTxtSize_ = size; }
  double drawTxtSize() const { return drawTxtSize_; }
  const platform::Font& drawTxtFont() const { return drawTxtFont_; }
  void setDrawTxtFont(const platform::Font& font) { drawTxtFont_ = font; }
  // Sizes of "新", "A" and "8" in drawTxtFont.
  platform::Size chinaTxtSize() const { return chinaTxtSize_; }
  platform::Size englishTxtSize() const { return englishTxtSize_; }
  platform::Size numberTxtSize() const { return numberTxtSize_; }

  // Seconds between the channels' refresh ticks; 0 or less means no ticks.
  int32_t nRequestTimer() const { return nRequestTimer_.load(); }
  void setNRequestTimer(int32_t seconds);
  uint64_t nTechCustomDay() const { return nTechCustomDay_; }
  void setNTechCustomDay(uint64_t n) { nTechCustomDay_ = n; }
  uint64_t nTechCustomMin() const { return nTechCustomMin_; }
  void setNTechCustomMin(uint64_t n) { nTechCustomMin_ = n; }
  // Ex-rights adjustment of the candle chart, a switch.
  uint64_t nKLineChuQuan() const { return nKLineChuQuan_; }
  void setNKLineChuQuan(uint64_t n) { nKLineChuQuan_ = n; }
  int32_t nAutoTestServer() const { return nAutoTestServer_; }
  void setNAutoTestServer(int32_t n) { nAutoTestServer_ = n; }
  int32_t nAutoUseFastServer() const { return nAutoUseFastServer_; }
  void setNAutoUseFastServer(int32_t n) { nAutoUseFastServer_ = n; }
  int32_t nDateMargin() const { return nDateMargin_; }
  void setNDateMargin(int32_t n) { nDateMargin_ = n; }
  int32_t nMenuType() const { return nMenuType_; }
  void setNMenuType(int32_t n) { nMenuType_ = n; }

 private:
  qmxTechSetting() = default;
  void init();
  void buildDefaultParamSets(bool tablet);

  std::vector<platform::Color> ayParamColors_;
  TechParamSettings techParamSetting_;
  platform::Color upColor_;
  platform::Color downColor_;
  platform::Color balanceColor_;
  platform::Color kLineUpColor_;
  platform::Color kLineDownColor_;
  platform::Color sumColor_;
  platform::Color backgroundColor_;
  platform::Color gridColor_;
  platform::Color cursorColor_;
  platform::Color hideGridColor_;
  platform::Color fixTxtColor_;
  platform::Color axisTxtColor_;
  platform::Color tipBackColor_;
  double reportTxtSize_ = 0;
  double drawTxtSize_ = 0;
  platform::Font drawTxtFont_;
  platform::Size chinaTxtSize_;
  platform::Size englishTxtSize_;
  platform::Size numberTxtSize_;
  std::atomic<int32_t> nRequestTimer_{5};
  uint64_t nTechCustomDay_ = 2;
  uint64_t nTechCustomMin_ = 3;
  uint64_t nKLineChuQuan_ = 0;
  int32_t nAutoTestServer_ = 1;
  int32_t nAutoUseFastServer_ = 1;
  int32_t nDateMargin_ = 6;
  int32_t nMenuType_ = 0;

  std::mutex observerMutex_;
  std::map<ObserverToken, RequestTimerObserver> observers_;  // guarded by observerMutex_
  ObserverToken nextToken_ = 1;                               // guarded by observerMutex_
};
