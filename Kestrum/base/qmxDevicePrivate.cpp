/*
 * Builds the device description from one snapshot of the platform Environment. Each text goes
 * through a helper that leaves out empty values, and the hardware identifier is first looked up in
 * a fixed table of friendlier names. Screen bounds and scale are multiplied into pixels before
 * being written as text.
 */
#include "Kestrum/base/qmxDevicePrivate.h"

#include <string>
#include <string_view>
#include <utility>

#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "platform/ui/Environment.h"

namespace {

constexpr std::pair<std::string_view, std::string_view> kMachineNames[] = {
    {"iPhone1,1", "iPhone1G"},      {"iPhone1,2", "iPhone3G"},       {"iPhone2,1", "iPhone3GS"},
    {"iPhone3,1", "iPhone4"},       {"iPhone4,1", "iPhone4S"},       {"iPhone5,2", "iPhone5"},
    {"iPhone3,2", "VerizoniPhone4"}, {"iPod1,1", "iPodTouch1G"},     {"iPod2,1", "iPodTouch2G"},
    {"iPod3,1", "iPodTouch3G"},     {"iPod4,1", "iPodTouch4G"},      {"iPad1,1", "iPad1"},
    {"iPad2,1", "iPad2(WiFi)"},     {"iPad2,2", "iPad2(GSM)"},       {"iPad2,3", "iPad2(CDMA)"},
    {"i386", "Simulator"},          {"x86_64", "Simulator"},
};

std::string friendlyMachineName(const std::string& identifier) {
  for (const auto& [id, name] : kMachineNames) {
    if (identifier == id) return std::string(name);
  }
  // An identifier without a row, such as "iPhone5,1", is reported unchanged, so unlisted hardware
  // still gets an entry.
  return identifier;
}

// The platform gives texts, never nothing; an empty text stands for a value it lacks.
void setText(platform::Dictionary& dict, const std::string& text, std::string_view key) {
  if (!text.empty()) setQmxObject(dict, platform::Value(text), key);
}

}  // namespace

platform::Dictionary qmxDeviceInfo() {
  const platform::Environment env = platform::Environment::current();
  platform::Dictionary info;
  setText(info, env.deviceModel, "devicemodel");
  setText(info, env.deviceName, "devicename");
  setText(info, env.systemName, "systemname");
  setText(info, env.systemVersion, "systemversion");
  // An empty identifier would match no row and be dropped by setText, so this check only spares
  // the search.
  if (!env.machineIdentifier.empty()) setText(info, friendlyMachineName(env.machineIdentifier), "systemnameex");
  // Bounds of 320 by 480 at scale 2 are reported as 640 by 960.
  const platform::Size screen = env.screenBounds().size;
  setText(info, platform::sizeDescription({screen.width * env.screenScale, screen.height * env.screenScale}),
          "screensize");
  return info;
}
