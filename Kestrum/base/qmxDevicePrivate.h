#pragma once
// A description of the device the application runs on, from the platform Environment.

#include "platform/core/Value.h"

// A new dictionary: "devicemodel", "devicename", "systemname", "systemversion",
// "systemnameex" (the hardware identifier, or a friendlier name for the identifiers
// the system knows: "iPhone4S", "iPad2(WiFi)", "Simulator"...) and "screensize" (the
// screen's bounds in pixels as "{w, h}"). A key whose value the platform leaves empty
// is left out.
platform::Dictionary qmxDeviceInfo();
