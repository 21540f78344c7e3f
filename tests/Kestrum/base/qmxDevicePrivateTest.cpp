/*
 * Installs made-up environments and checks the dictionary that qmxDeviceInfo builds from them. An
 * Environment::Scope puts the values in force for its lifetime, so the tests change a copy of
 * phone() first and install it afterwards.
 */
#include "Kestrum/base/qmxDevicePrivate.h"

#include <gtest/gtest.h>

#include "platform/ui/Environment.h"

using platform::Dictionary;
using platform::Environment;
using platform::Value;

namespace {

Environment phone() {
  Environment env;
  env.deviceModel = "iPhone";
  env.deviceName = "Ann's phone";
  env.systemName = "iOS";
  env.systemVersion = "9.3";
  env.screenSize = {320, 568};
  env.screenScale = 2;
  env.machineIdentifier = "iPhone5,2";
  return env;
}

TEST(qmxDevicePrivateTest, DescribesTheDeviceFromTheEnvironment) {
  Environment::Scope scope(phone());
  // The screen size is in pixels: 320 x 568 points at scale 2 give 640 x 1136.
  const Dictionary want{{"devicemodel", Value("iPhone")},   {"devicename", Value("Ann's phone")},
                        {"systemname", Value("iOS")},       {"systemversion", Value("9.3")},
                        {"systemnameex", Value("iPhone5")}, {"screensize", Value("{640, 1136}")}};
  EXPECT_EQ(qmxDeviceInfo(), want);
}

TEST(qmxDevicePrivateTest, MachineIdentifiersGetTheirFriendlyNames) {
  struct Case {
    const char* identifier;
    const char* want;
  };
  // Identifiers without a friendly name come back unchanged. The match respects case, so
  // "iphone5,2" is not taken for "iPhone5,2".
  const Case cases[] = {
      {"x86_64", "Simulator"},       {"i386", "Simulator"},       {"iPhone3,2", "VerizoniPhone4"},
      {"iPad2,1", "iPad2(WiFi)"},    {"iPod4,1", "iPodTouch4G"},  {"iPhone1,1", "iPhone1G"},
      {"iPhone9,1", "iPhone9,1"},    {"iphone5,2", "iphone5,2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    Environment env = phone();
    env.machineIdentifier = c.identifier;
    Environment::Scope scope(env);
    EXPECT_EQ(qmxDeviceInfo()["systemnameex"], Value(c.want));
  }
}

TEST(qmxDevicePrivateTest, ScreenSizeIsTheInterfaceBoundsInPixels) {
  Environment env = phone();
  env.idiom = platform::Idiom::Pad;
  env.screenSize = {768, 1024};
  env.screenScale = 1;
  // Landscape swaps the sides: a 768 x 1024 screen is reported as 1024 x 768.
  env.statusBarOrientation = platform::InterfaceOrientation::LandscapeLeft;
  Environment::Scope scope(env);
  EXPECT_EQ(qmxDeviceInfo()["screensize"], Value("{1024, 768}"));
}

TEST(qmxDevicePrivateTest, ValuesThePlatformLacksAreLeftOut) {
  Environment env = phone();
  env.deviceName.clear();
  env.machineIdentifier.clear();
  Environment::Scope scope(env);
  const Dictionary info = qmxDeviceInfo();
  EXPECT_FALSE(info.contains("devicename"));
  EXPECT_FALSE(info.contains("systemnameex"));
  // A missing value removes its key instead of storing empty text: six entries less two leave
  // four.
  EXPECT_EQ(info.size(), 4u);
}

}  // namespace
