#pragma once
// Time zones for date formatting: UTC, a fixed offset, or a named zone read from the
// system's zone database (/usr/share/zoneinfo, TZif files). The local zone is the
// one named by $TZ (":Area/City" or "Area/City"), else /etc/localtime, else UTC.
// Beyond the database's last transition (2037 in the usual files) the offset of the
// last transition stays in force.
// A TimeZone is a small immutable value, cheap to copy and safe to share.
//
// Zone file (TZif), as read here. Byte order: big-endian. Counts are capped
// (256 types, 100000 transitions); a file above 1 MiB or with a count past its cap
// is refused.
// offset  size  field     meaning
//      0     4  magic     "TZif"
//      4     1  version   0, '2', '3' or '4'; from '2' on, a second header and a
//                         block with 8-byte times follow the first block, and only
//                         that second block is used
//      5    15  unused
//     20    24  counts    six 4-byte counts: UT flags, standard flags, leap seconds,
//                         transitions (T), local time types (N), name bytes (C)
//     44   ...  block     T transition times (4 or 8 bytes each, ascending),
//                         T type indexes (1 byte), N types of 6 bytes (4-byte UTC
//                         offset in seconds, 1-byte daylight flag, 1-byte name index),
//                         C name bytes, then leap-second and flag tables (skipped)
// Example: Asia/Shanghai ends with the type {offset 00 00 70 80 = 28800, flag 0}.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct TimeZoneRules;  // opaque: the offsets of one zone

class TimeZone {
 public:
  // UTC.
  TimeZone();

  static TimeZone utc();
  static TimeZone fixed(int secondsEastOfUtc);
  static TimeZone local();
  // "Asia/Shanghai", "UTC", "Etc/GMT-8"...; nothing when the name is not in the
  // database or is not a plain relative name.
  static std::optional<TimeZone> named(std::string_view name);

  // The zone formatters use when given none: local() until set. Tests set UTC.
  static TimeZone defaultZone();
  static void setDefault(const TimeZone& zone);

  // "UTC", "GMT+0800" for a fixed offset, or the database name.
  const std::string& name() const;
  // Seconds east of UTC in force at the moment.
  int offsetAt(double secondsSince1970) const;
  // The moment at which the zone's wall clock shows `wallSeconds` (seconds since
  // 1970 counted as if the wall clock were UTC). A wall time skipped by a forward
  // change is taken with the offset before the change; a repeated one gives the
  // earlier moment.
  double fromWallClock(double wallSeconds) const;

 private:
  explicit TimeZone(std::shared_ptr<const TimeZoneRules> rules);

  std::shared_ptr<const TimeZoneRules> rules_;
};

}  // namespace platform
