/*
 * Turns the system's zone files, POSIX-style strings such as "CST-8" or plain offsets into rule
 * sets, and converts between moments and wall-clock times with them. Each rule set is built once,
 * then shared through pointers to const, so TimeZone copies share one table and read it without a
 * lock. The mutex guards only the cache of named zones, the local zone and the default zone.
 * Helpers ending in Locked expect the caller to hold it, and since it is not recursive they must
 * not call the public functions that take it.
 */
#include "platform/core/TimeZone.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

namespace platform {

// Both vectors have the same length, so an index into one is valid in the other. They are empty
// for a fixed offset, and initialOffset then applies to every moment.
struct TimeZoneRules {
  std::string name;
  int initialOffset = 0;             // before the first transition
  std::vector<int64_t> transitions;  // ascending, seconds since 1970
  std::vector<int> offsets;          // offset in force from transitions[i] on
};

namespace {

constexpr size_t kMaxZoneFile = 1 << 20;
constexpr const char* kZoneFolder = "/usr/share/zoneinfo";

// Reads big-endian integers from a byte buffer with bounds checks.
class Reader {
 public:
  explicit Reader(const Data& d) : d_(d) {}
  // Subtracting from the size, rather than adding n to pos_, keeps a huge n from wrapping round
  // and passing. The other methods do not check, so call this first.
  bool has(size_t n) const { return n <= d_.size() - pos_; }
  void skip(size_t n) { pos_ += n; }
  uint8_t u8() { return d_[pos_++]; }
  int64_t be(size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v = (v << 8) | d_[pos_++];
    // Four-byte values are sign-extended, so FF FF FF FF reads as -1, as offsets west of UTC need.
    if (width == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
    return static_cast<int64_t>(v);
  }
  size_t pos() const { return pos_; }

 private:
  const Data& d_;
  size_t pos_ = 0;
};

struct Counts {
  size_t isut = 0, isstd = 0, leap = 0, time = 0, type = 0, chars = 0;
};

bool readHeader(Reader& r, char& version, Counts& c) {
  // 44 is 4 magic bytes, 1 version byte, 15 unused bytes and six 4-byte counts.
  if (!r.has(44)) return false;
  const char magic[4] = {static_cast<char>(r.u8()), static_cast<char>(r.u8()), static_cast<char>(r.u8()),
                         static_cast<char>(r.u8())};
  if (std::string_view(magic, 4) != "TZif") return false;
  version = static_cast<char>(r.u8());
  r.skip(15);
  c.isut = static_cast<size_t>(r.be(4));
  c.isstd = static_cast<size_t>(r.be(4));
  c.leap = static_cast<size_t>(r.be(4));
  c.time = static_cast<size_t>(r.be(4));
  c.type = static_cast<size_t>(r.be(4));
  c.chars = static_cast<size_t>(r.be(4));
  // A count with its top bit set turns negative in be() and then huge as size_t, so the caps
  // refuse it too. They also keep the sums in blockSize far from overflow.
  return c.type > 0 && c.type <= 256 && c.time <= 100000 && c.leap <= 100000 && c.chars <= 100000 &&
         c.isut <= 256 && c.isstd <= 256;
}

size_t blockSize(const Counts& c, size_t timeWidth) {
  // With 8-byte times, 2 transitions, 3 types, 10 name bytes and nothing else, this is 16 + 2 + 18
  // + 10 = 46 bytes.
  return c.time * timeWidth + c.time + c.type * 6 + c.chars + c.leap * (timeWidth + 4) + c.isstd + c.isut;
}

std::optional<TimeZoneRules> parseTzif(const Data& d, std::string name) {
  Reader r(d);
  char version = 0;
  Counts c;
  if (!readHeader(r, version, c)) return std::nullopt;
  size_t width = 4;
  if (version >= '2') {
    // Skip the 32-bit block; the 64-bit block after the second header covers all times.
    if (!r.has(blockSize(c, 4))) return std::nullopt;
    r.skip(blockSize(c, 4));
    // This overwrites the counts, so the first block must be skipped before it, while c still
    // describes that block.
    if (!readHeader(r, version, c)) return std::nullopt;
    width = 8;
  }
  // This one check covers all the reads below, which take no more than the block's size.
  if (!r.has(blockSize(c, width))) return std::nullopt;
  std::vector<int64_t> times(c.time);
  for (auto& t : times) t = r.be(width);
  std::vector<uint8_t> index(c.time);
  for (auto& i : index) i = r.u8();
  std::vector<int> typeOffset(c.type);
  std::vector<bool> typeDst(c.type);
  for (size_t i = 0; i < c.type; ++i) {
    typeOffset[i] = static_cast<int>(r.be(4));
    typeDst[i] = r.u8() != 0;
    r.skip(1);
  }
  TimeZoneRules rules;
  rules.name = std::move(name);
  // Before the first transition the first standard-time type applies.
  rules.initialOffset = typeOffset[0];
  // If every type is a daylight type, the offset of type 0 stays.
  for (size_t i = 0; i < c.type; ++i) {
    if (!typeDst[i]) {
      rules.initialOffset = typeOffset[i];
      break;
    }
  }
  for (size_t i = 0; i < c.time; ++i) {
    if (index[i] >= c.type) return std::nullopt;
    // offsetAt finds its entry by binary search, which needs ascending times; a repeated time is
    // refused as well.
    if (!rules.transitions.empty() && times[i] <= rules.transitions.back()) return std::nullopt;
    rules.transitions.push_back(times[i]);
    rules.offsets.push_back(typeOffset[index[i]]);
  }
  return rules;
}

std::shared_ptr<const TimeZoneRules> fixedRules(int offset, std::string name) {
  auto r = std::make_shared<TimeZoneRules>();
  r->name = std::move(name);
  r->initialOffset = offset;
  return r;
}

std::string offsetName(int offset) {
  if (offset == 0) return "UTC";
  int a = std::abs(offset);
  // 28800 gives "GMT+0800" and -12600 gives "GMT-0330"; odd seconds are dropped from the name but
  // not from the offset.
  return format("GMT%c%02d%02d", offset < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
}

bool isZoneName(std::string_view name) {
  if (!FileUtil::isSafeRelativePath(name) || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
           c == '+' || c == '-';
  });
}

std::shared_ptr<const TimeZoneRules> loadFile(const std::string& path, std::string name) {
  auto data = FileUtil::readFile(path, kMaxZoneFile);
  if (!data) return nullptr;
  auto rules = parseTzif(*data, std::move(name));
  if (!rules) return nullptr;
  return std::make_shared<const TimeZoneRules>(std::move(*rules));
}

std::mutex gMutex;
std::map<std::string, std::shared_ptr<const TimeZoneRules>, std::less<>> gNamed;  // guarded by gMutex
std::shared_ptr<const TimeZoneRules> gLocal;                                     // guarded by gMutex
std::shared_ptr<const TimeZoneRules> gDefault;                                   // guarded by gMutex

std::shared_ptr<const TimeZoneRules> namedLocked(std::string_view name) {
  auto it = gNamed.find(name);
  if (it != gNamed.end()) return it->second;
  if (!isZoneName(name)) return nullptr;
  auto rules = loadFile(FileUtil::join(kZoneFolder, name), std::string(name));
  // Only successes are cached, so a name that failed is looked up again on the next call.
  if (rules) gNamed.emplace(std::string(name), rules);
  return rules;
}

// "CST-8", "UTC0", "JST-9": a POSIX zone without daylight rules. The sign is
// inverted there: "CST-8" is eight hours east of UTC.
std::shared_ptr<const TimeZoneRules> posixFixed(std::string_view tz) {
  size_t i = 0;
  while (i < tz.size() && ((tz[i] >= 'A' && tz[i] <= 'Z') || (tz[i] >= 'a' && tz[i] <= 'z'))) ++i;
  if (i < 3 || i == tz.size()) return nullptr;
  // Without a sign the offset counts as west of UTC, as with '+'.
  int sign = -1;
  if (tz[i] == '+' || tz[i] == '-') sign = tz[i++] == '-' ? 1 : -1;
  int hours = 0, minutes = 0, digits = 0;
  while (i < tz.size() && tz[i] >= '0' && tz[i] <= '9' && digits < 2) hours = hours * 10 + (tz[i++] - '0'), ++digits;
  if (digits == 0) return nullptr;
  if (i < tz.size() && tz[i] == ':') {
    ++i;
    digits = 0;
    while (i < tz.size() && tz[i] >= '0' && tz[i] <= '9' && digits < 2) minutes = minutes * 10 + (tz[i++] - '0'), ++digits;
    if (digits != 2) return nullptr;
  }
  // Leftover text means a form not handled here, such as the daylight part of "EST5EDT".
  // "IST-5:30" passes and gives 5 * 3600 + 30 * 60 = 19800.
  if (i != tz.size() || hours > 24 || minutes > 59) return nullptr;
  int offset = sign * (hours * 3600 + minutes * 60);
  return fixedRules(offset, std::string(tz));
}

std::shared_ptr<const TimeZoneRules> localLocked() {
  // The first result is kept for the life of the process, so later changes to TZ or /etc/localtime
  // are not noticed.
  if (gLocal) return gLocal;
  const char* tz = std::getenv("TZ");
  if (tz && *tz) {
    std::string_view name(tz);
    if (name.front() == ':') name.remove_prefix(1);
    if (auto r = namedLocked(name)) return gLocal = r;
    if (auto r = posixFixed(name)) return gLocal = r;
  }
  std::string name = "Local";
  char buf[4096];
  ssize_t n = ::readlink("/etc/localtime", buf, sizeof buf - 1);
  if (n > 0) {
    // readlink does not end the text with a null, so the length must come from n.
    std::string_view link(buf, static_cast<size_t>(n));
    size_t at = link.find("zoneinfo/");
    // 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Asia/Shanghai" gives "Asia/Shanghai".
    // If /etc/localtime is not a link, the name stays "Local".
    if (at != std::string_view::npos) name = std::string(link.substr(at + 9));
  }
  if (auto r = loadFile("/etc/localtime", name)) return gLocal = r;
  return gLocal = fixedRules(0, "UTC");
}

}  // namespace

TimeZone::TimeZone() : TimeZone(utc()) {}

// The rules must not be null, as name() and offsetAt() dereference them unchecked.
TimeZone::TimeZone(std::shared_ptr<const TimeZoneRules> rules) : rules_(std::move(rules)) {}

TimeZone TimeZone::utc() {
  static const std::shared_ptr<const TimeZoneRules> kUtc = fixedRules(0, "UTC");
  return TimeZone(kUtc);
}

TimeZone TimeZone::fixed(int secondsEastOfUtc) { return TimeZone(fixedRules(secondsEastOfUtc, offsetName(secondsEastOfUtc))); }

TimeZone TimeZone::local() {
  std::lock_guard<std::mutex> lock(gMutex);
  return TimeZone(localLocked());
}

std::optional<TimeZone> TimeZone::named(std::string_view name) {
  if (name == "UTC" || name == "GMT") return utc();
  std::lock_guard<std::mutex> lock(gMutex);
  auto rules = namedLocked(name);
  if (!rules) return std::nullopt;
  return TimeZone(rules);
}

TimeZone TimeZone::defaultZone() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gDefault) gDefault = localLocked();
  return TimeZone(gDefault);
}

void TimeZone::setDefault(const TimeZone& zone) {
  std::lock_guard<std::mutex> lock(gMutex);
  // Zones already handed out keep their own rules; only later defaultZone() calls see the change.
  gDefault = zone.rules_;
}

const std::string& TimeZone::name() const { return rules_->name; }

int TimeZone::offsetAt(double secondsSince1970) const {
  const auto& t = rules_->transitions;
  if (t.empty() || !std::isfinite(secondsSince1970) || secondsSince1970 < static_cast<double>(t.front())) {
    return rules_->initialOffset;
  }
  // 9.0e18 is below the int64_t maximum, so the cast below stays defined for huge times.
  double clamped = std::min(secondsSince1970, 9.0e18);
  // Rounding down matters before 1970: -100.5 must become -101, not -100, or a change at -100
  // would apply too early. A moment equal to a transition already gets the new offset.
  auto it = std::upper_bound(t.begin(), t.end(), static_cast<int64_t>(std::floor(clamped)));
  return rules_->offsets[static_cast<size_t>(it - t.begin()) - 1];
}

double TimeZone::fromWallClock(double wall) const {
  // Offsets a day either side cover both sides of any change near this wall time.
  int before = offsetAt(wall - 86400);
  int after = offsetAt(wall + 86400);
  double tBefore = wall - before, tAfter = wall - after;
  // A candidate counts only if the zone really has the assumed offset at that moment.
  bool okBefore = offsetAt(tBefore) == before, okAfter = offsetAt(tAfter) == after;
  // For a change from 7200 to 3600 at 1000000, wall time 1005400 occurs twice, at 998200 and
  // 1001800, and the earlier is returned.
  if (okBefore && okAfter) return std::min(tBefore, tAfter);
  if (okAfter) return tAfter;
  // Also reached when neither fits: for a change from 3600 to 7200 at 1000000, wall time 1005400
  // is skipped, and the result 1001800 shows as 1009000.
  return tBefore;
}

}  // namespace platform
