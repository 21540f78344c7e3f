/*
 * Defines the configuration globals with their start values and fills some of them from the
 * strings tables. Until KestrumInit runs, readers see the values given here, and several differ
 * from the fallbacks KestrumInit uses.
 */
#include "Kestrum/base/qmxMoblieBasedef.h"

#include "Kestrum/base/qmxAppStrings.h"

std::atomic<int16_t> g_nqmxProtocol{2013};
std::atomic<bool> g_bqmxEncode{true};
std::atomic<int> g_nqmxHaveBtnOK{1};
std::atomic<bool> g_bEncodeHttp{true};
std::atomic<int> g_Http_MAX_AGE{1800};
std::atomic<int> g_nTime{5};
qmxGlobalString g_nsBundlename{"qmx_iphone"};
qmxGlobalString g_nsFontName{"HelveticaNeue"};
qmxGlobalString g_nsFontNameBold{"HelveticaNeue-Bold"};
std::atomic<double> g_fDefaultFontSize{15.0};
qmxGlobalString g_nsJhAction{"2"};
qmxGlobalString g_nsUpVersion{""};
qmxGlobalString g_nsMessageBoxTitle{"系统提示"};
qmxGlobalString g_nsOnLineAction{"46"};
// 3 sets bits 0x01 and 0x02. After KestrumInit a table without a level gives 1, which leaves only
// the file bit.
std::atomic<int> g_qmxLogLevel{3};
qmxGlobalString g_nsLogMobile{""};
std::atomic<int> g_nLogVolume{-1};

std::atomic<int> g_nSkinType{0};
std::atomic<int> g_newHeartBeat{0};
std::atomic<bool> g_bChangeNav{false};
std::atomic<int> g_nCurrentLoginType{0};
std::atomic<int> g_nOpenAccountType{0};

void KestrumInit() {
  // Must come first, since each read below looks its value up in these tables.
  qmxAppInitStrings(true);
  // The packet layout field is 16 bits wide; a configured value is kept as that field holds it.
  g_nqmxProtocol = static_cast<int16_t>(qmxAppStringInt("qmxappsys", "qmxapp_protocol", 2013));
  g_Http_MAX_AGE = qmxAppStringInt("qmxapphttp", "qmxapp_http_maxage", 1800);
  g_nSkinType = qmxAppStringInt("qmxappsys", "qmxapp_skintype", 1);
  g_newHeartBeat = qmxAppStringInt("qmxappsys", "qmxapp_newonline", 1);
  // Reduced to 0 or 1: a configured 5 gives 1, while 0 or -3 gives 0.
  g_nqmxHaveBtnOK = qmxAppStringInt("qmxappsys", "qmxapp_msgbox_btnok", 1) > 0 ? 1 : 0;
  g_qmxLogLevel = qmxAppStringInt("qmxappsys", "qmxapp_loglevel", 1);
}
