#include "Kestrum/base/qmxMobileInitParams.h"

#include <atomic>
#include <mutex>

#include "Kestrum/base/qmxAppStrings.h"

namespace {

std::mutex g_shareMutex;
std::shared_ptr<qmxMobileInitParams> g_shareInstance;
// Only the first record of the process is filled; later ones stay empty, as hosts
// that free and re-make the record have always seen it.
std::atomic<bool> g_firstInit{true};

}  // namespace

std::shared_ptr<qmxMobileInitParams> qmxMobileInitParams::getShareInstance() {
  std::lock_guard lock(g_shareMutex);
  if (!g_shareInstance) g_shareInstance = std::make_shared<qmxMobileInitParams>();
  return g_shareInstance;
}

void qmxMobileInitParams::freeShareInstance() {
  std::lock_guard lock(g_shareMutex);
  g_shareInstance.reset();
}

qmxMobileInitParams::qmxMobileInitParams() {
  if (!g_firstInit.exchange(false)) return;
  g_nsBundlename = "qmx_iphone";
  g_nsOnLineAction = "46";
  g_nsLogMobile = "";
  g_nsJhAction = qmxAppSysValueWithDefault("qmxapp_jhaction", "2");
  g_nsUpVersion = qmxAppSysValueWithDefault("qmxapp_sysfromver", "1.01.001");
  g_nsMessageBoxTitle = qmxAppSysValueWithDefault("qmxapp_msgbox_title", "系统提示");
}
