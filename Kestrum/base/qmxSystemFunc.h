#pragma once
// Small exported functions: dates and times, string arrays, screen geometry and the
// library's version banner.
//
// Times are seconds since 1970. Formatting and parsing use the device's time zone
// (platform::TimeZone::defaultZone()) and the Gregorian calendar with ASCII digits;
// "now" is the platform clock's wall time. A missing array is an empty one.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Geometry.h"

// The version banner of the library.
std::string GetQmxBaseSDKVer();

// The nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3). Not-a-number
// gives 0; values beyond the range of long give its limit.
long doubletolong(double value);

// Index of the first element equal to the string; -1 when there is none. Elements that
// are not strings never match.
int FindStringByArray(const platform::Array& array, std::string_view string);
int FindStringByArray(const std::vector<std::string>& array, std::string_view string);

// Empties `output`, appends every element of `first` (duplicates kept), then every
// element of `second` that `output` does not yet hold. Always true. `output` must not be
// one of the inputs.
bool MargenStringArray(const platform::Array& first, const platform::Array& second, platform::Array& output);
bool MargenStringArray(const std::vector<std::string>& first, const std::vector<std::string>& second,
                       std::vector<std::string>& output);

// The time formatted with the date pattern (empty: "yMdHms"); a time of exactly 0 is now.
std::string TimeToFormatString(std::string_view format, double time);
// The leading integer of TimeToFormatString ("yyyy-MM" gives the year alone).
int GetFormatTime(std::string_view format, double time);
// Today as yyyyMMdd, now as HHmmss.
int QMXGetCurrentDate();
int QMXGetCurrentTime();
// The moment of that local date and time; 0 when it is no valid date (month 13).
double qmxStringToTime(int year, int month, int day, int hour, int minute, int second);

// Sort order of two server entries by the number under "DateCount": -1 when a's is
// smaller, 1 when larger, 0 otherwise (also when neither has one). `context` is unused.
int compareServerDateCount(const platform::Dictionary& a, const platform::Dictionary& b, void* context = nullptr);
// The same for array elements; an element that is not a dictionary has no "DateCount".
int compareServerDateCount(const platform::Value& a, const platform::Value& b, void* context = nullptr);

// The element at the index, or nullptr outside 0..count-1.
const platform::Value* qmxGetDataInArrayByIndex(const platform::Array& array, long index);

// The status-bar orientation (1 portrait, 2 upside down, 3 and 4 landscape).
platform::InterfaceOrientation qmxInterfaceOrientation();
// The main screen's bounds, width and height exchanged in landscape.
platform::Rect qmxScreenBounds();
// The pixel size of the screen's current mode.
platform::Size qmxScreenModeSize();
// "width_height" of qmxScreenModeSize in whole pixels.
std::string qmxScreenModeStrSize();
// 0 when the status bar is hidden; else its thickness (the frame's width in landscape,
// its height in portrait).
double qmxStatusBarHeight();
