/*
 * Collects helpers for string arrays, dates, server entries and screen measures. The array
 * functions exist for platform arrays and for string vectors, and both forms share one template.
 * The date functions all go through the platform's DateFormat, with a time of 0 standing for now.
 * The screen functions read the current Environment at each call and keep nothing.
 */
#include "Kestrum/base/qmxSystemFunc.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

using platform::Array;
using platform::Dictionary;
using platform::Environment;
using platform::Value;

namespace {

// The two overloads let findString serve both array types; an element that is not a string never
// matches.
bool isString(const Value& element, std::string_view string) {
  const std::string* text = element.asString();
  return text && *text == string;
}
bool isString(const std::string& element, std::string_view string) { return element == string; }

template <class Seq>
int findString(const Seq& array, std::string_view string) {
  for (size_t i = 0; i < array.size(); ++i) {
    if (isString(array[i], string)) return static_cast<int>(i);
  }
  return -1;
}

template <class Seq>
bool margen(const Seq& first, const Seq& second, Seq& output) {
  output.clear();
  output.insert(output.end(), first.begin(), first.end());
  // Each element of second is checked against the growing output, but first is copied as it is:
  // {a, a, b} with {b, c, c} gives {a, a, b, c}. output must be neither input, since it is cleared
  // before they are read.
  for (const auto& element : second) {
    if (std::find(output.begin(), output.end(), element) == output.end()) output.push_back(element);
  }
  return true;
}

// Compared as float, so large counts can tie: 16777216 and 16777217 become the same value.
float dateCount(const Dictionary& entry) { return entry["DateCount"].floatValue(); }

int compareDateCounts(float a, float b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;
}

}  // namespace

std::string GetQmxBaseSDKVer() {
  return platform::format(
      "\r\n******************Kestrum.framework 信息:******************\r\n Version:%@\r\n BuildDate:%@\r\n "
      "Info:%@\r\n****************************************************************",
      "2.2", "2016-01-22", "修改测试添加服务器地址后，均衡返回后地址消失的问题");
}

long doubletolong(double value) {
  // NaN fails both comparisons below and has no defined result in lround, so it is handled first.
  if (std::isnan(value)) return 0;
  // With a 64-bit long, LONG_MAX rounds up to 2^63 as a double, a value that no longer fits; hence
  // >= and not >.
  if (value >= static_cast<double>(LONG_MAX)) return LONG_MAX;
  if (value <= static_cast<double>(LONG_MIN)) return LONG_MIN;
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  return std::lround(value);
}

int FindStringByArray(const Array& array, std::string_view string) { return findString(array, string); }

int FindStringByArray(const std::vector<std::string>& array, std::string_view string) {
  return findString(array, string);
}

bool MargenStringArray(const Array& first, const Array& second, Array& output) {
  return margen(first, second, output);
}

bool MargenStringArray(const std::vector<std::string>& first, const std::vector<std::string>& second,
                       std::vector<std::string>& output) {
  return margen(first, second, output);
}

std::string TimeToFormatString(std::string_view format, double time) {
  // Because 0 means now, the first second of 1970 itself cannot be formatted.
  if (time == 0) time = platform::Clock::shared().wallNow();
  return platform::DateFormat(format.empty() ? std::string_view("yMdHms") : format).format(time);
}

int GetFormatTime(std::string_view format, double time) {
  return platform::intValue(TimeToFormatString(format, time));
}

int QMXGetCurrentDate() { return GetFormatTime("yyyyMMdd", 0); }

// Leading zeros are lost in the number: 09:05:07 is formatted as "090507" and returned as 90507.
int QMXGetCurrentTime() { return GetFormatTime("HHmmss", 0); }

double qmxStringToTime(int year, int month, int day, int hour, int minute, int second) {
  const std::string text = platform::format("%d-%d-%d %d:%d:%d", year, month, day, hour, minute, second);
  // The single-letter fields match the unpadded numbers written above.
  auto date = platform::DateFormat("y-M-d H:m:s").parse(text);
  // A failed parse gives 0, which TimeToFormatString would take as the current time.
  return date ? date->secondsSince1970 : 0;
}

int compareServerDateCount(const Dictionary& a, const Dictionary& b, void*) {
  return compareDateCounts(dateCount(a), dateCount(b));
}

int compareServerDateCount(const Value& a, const Value& b, void*) {
  // A value that is not a dictionary is compared as an empty one.
  static const Dictionary kNone;
  const Dictionary* da = a.asDictionary();
  const Dictionary* db = b.asDictionary();
  return compareServerDateCount(da ? *da : kNone, db ? *db : kNone);
}

const Value* qmxGetDataInArrayByIndex(const Array& array, long index) {
  if (index < 0 || static_cast<size_t>(index) >= array.size()) return nullptr;
  // The pointer refers into the caller's array and is valid only while that array lives and is not
  // changed.
  return &array[static_cast<size_t>(index)];
}

platform::InterfaceOrientation qmxInterfaceOrientation() { return Environment::current().statusBarOrientation; }

platform::Rect qmxScreenBounds() { return Environment::current().screenBounds(); }

platform::Size qmxScreenModeSize() { return Environment::current().screenPixelSize(); }

std::string qmxScreenModeStrSize() {
  const platform::Size size = qmxScreenModeSize();
  // The casts supply the int that "%d" expects and drop any fraction: 750 by 1334 gives
  // "750_1334".
  return platform::format("%d_%d", static_cast<int>(size.width), static_cast<int>(size.height));
}

double qmxStatusBarHeight() {
  // One copy serves all the reads below, so the hidden flag, frame and orientation belong
  // together.
  const Environment env = Environment::current();
  if (env.statusBarHidden) return 0;
  const platform::Rect frame = env.statusBarFrame();
  // In landscape the bar's thickness is taken from the frame's width: a frame 20 wide and 568 high
  // gives 20.
  return env.isLandscape() ? frame.size.width : frame.size.height;
}
