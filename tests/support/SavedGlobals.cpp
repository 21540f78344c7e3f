/*
 * Takes a snapshot of a fixed set of configuration globals on construction and assigns it back on
 * destruction, so a test may change them freely in between. Nested objects unwind correctly
 * because the inner one restores first.
 */
#include "tests/support/SavedGlobals.h"

#include <string>

#include "Kestrum/base/qmxMoblieBasedef.h"

namespace testsupport {

// The member initialisers do the saving: each reads its global at the moment a Values is
// constructed. A further global needs both a member here and an assignment in the destructor; with
// only the first, its changed value would leak into the next test.
struct SavedGlobals::Values {
  int16_t protocol = g_nqmxProtocol;
  bool encode = g_bqmxEncode;
  int btnOK = g_nqmxHaveBtnOK;
  bool encodeHttp = g_bEncodeHttp;
  int maxAge = g_Http_MAX_AGE;
  int time = g_nTime;
  std::string bundleName = g_nsBundlename;
  std::string fontName = g_nsFontName;
  std::string fontNameBold = g_nsFontNameBold;
  double fontSize = g_fDefaultFontSize;
  std::string jhAction = g_nsJhAction;
  std::string upVersion = g_nsUpVersion;
  std::string messageBoxTitle = g_nsMessageBoxTitle;
  std::string onLineAction = g_nsOnLineAction;
  int logLevel = g_qmxLogLevel;
  std::string logMobile = g_nsLogMobile;
  int logVolume = g_nLogVolume;
  int skinType = g_nSkinType;
  int newHeartBeat = g_newHeartBeat;
  bool changeNav = g_bChangeNav;
  int currentLoginType = g_nCurrentLoginType;
  int openAccountType = g_nOpenAccountType;
};

SavedGlobals::SavedGlobals() : values_(std::make_unique<Values>()) {}

// Defined here because destroying the unique_ptr needs Values to be complete.
SavedGlobals::~SavedGlobals() {
  const Values& v = *values_;
  g_nqmxProtocol = v.protocol;
  g_bqmxEncode = v.encode;
  g_nqmxHaveBtnOK = v.btnOK;
  g_bEncodeHttp = v.encodeHttp;
  g_Http_MAX_AGE = v.maxAge;
  g_nTime = v.time;
  g_nsBundlename = v.bundleName;
  g_nsFontName = v.fontName;
  g_nsFontNameBold = v.fontNameBold;
  g_fDefaultFontSize = v.fontSize;
  g_nsJhAction = v.jhAction;
  g_nsUpVersion = v.upVersion;
  g_nsMessageBoxTitle = v.messageBoxTitle;
  g_nsOnLineAction = v.onLineAction;
  g_qmxLogLevel = v.logLevel;
  g_nsLogMobile = v.logMobile;
  g_nLogVolume = v.logVolume;
  g_nSkinType = v.skinType;
  g_newHeartBeat = v.newHeartBeat;
  g_bChangeNav = v.changeNav;
  g_nCurrentLoginType = v.currentLoginType;
  g_nOpenAccountType = v.openAccountType;
}

}  // namespace testsupport
