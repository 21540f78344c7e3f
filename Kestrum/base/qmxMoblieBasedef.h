#pragma once
// The library's configuration globals and its start-up function.
// Scalars are atomics and strings are qmxGlobalString, so the channel, socket and
// local-server queues may read them while the main thread assigns them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Kestrum/base/qmxGlobalString.h"

// Globals with an initial value.
extern std::atomic<int16_t> g_nqmxProtocol;     // 2013; trading packet layout, 2013 or 2011
extern std::atomic<bool> g_bqmxEncode;          // YES; framed packet cipher under 2011 too
extern std::atomic<int> g_nqmxHaveBtnOK;        // 1; message boxes get an OK button
extern std::atomic<bool> g_bEncodeHttp;         // YES; local saved files are enciphered with key B
extern std::atomic<int> g_Http_MAX_AGE;         // 1800; "max-age" of local HTTP replies
extern std::atomic<int> g_nTime;                // 5; refresh interval of the channels, seconds
extern qmxGlobalString g_nsBundlename;          // "qmx_iphone"
extern qmxGlobalString g_nsFontName;            // "HelveticaNeue"
extern qmxGlobalString g_nsFontNameBold;        // "HelveticaNeue-Bold"
extern std::atomic<double> g_fDefaultFontSize;  // 15.0
extern qmxGlobalString g_nsJhAction;            // "2"
extern qmxGlobalString g_nsUpVersion;           // ""
extern qmxGlobalString g_nsMessageBoxTitle;     // "系统提示"
extern qmxGlobalString g_nsOnLineAction;        // "46"
extern std::atomic<int> g_qmxLogLevel;          // 3 until KestrumInit
extern qmxGlobalString g_nsLogMobile;           // ""
extern std::atomic<int> g_nLogVolume;           // -1

// Globals that start as zero.
extern std::atomic<int> g_nSkinType;
extern std::atomic<int> g_newHeartBeat;
extern std::atomic<bool> g_bChangeNav;
extern std::atomic<int> g_nCurrentLoginType;
extern std::atomic<int> g_nOpenAccountType;

// Loads the strings tables and sets protocol, max-age, skin, heartbeat style,
// OK-button rule and log level from them. Main thread, before anything else.
void KestrumInit();
