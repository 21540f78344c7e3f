#include "platform/core/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

namespace platform {
namespace {

// Plist dates count from 2001-01-01 00:00 UTC.
constexpr double kReferenceDate = 978307200.0;
// Deeper nesting only comes from damaged or hostile files; the conversion recurses.
constexpr int kMaxDepth = PropertyList::kMaxDepth;

uint64_t readBigEndian(const uint8_t* p, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v = (v << 8) | p[i];
  return v;
}

// Walks the tree the library would build from a binary list (see the header's table),
// without building it: at most one step per byte of the list, the walk's own stack at
// most kMaxDepth frames. False when the library must not see the list.
bool binaryListIsSafe(std::span<const uint8_t> b) {
  const size_t header = PropertyList::kBinaryMagic.size();
  if (b.size() < header + PropertyList::kBinaryTrailerBytes) return false;
  // Objects and the offset table lie between the header and the trailer.
  const size_t end = b.size() - PropertyList::kBinaryTrailerBytes;
  const uint8_t* trailer = b.data() + end;
  const size_t offsetSize = trailer[6];
  const size_t refSize = trailer[7];
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
  const uint64_t objectCount = readBigEndian(trailer + 8, 8);
  const uint64_t topObject = readBigEndian(trailer + 16, 8);
  const uint64_t offsetTable = readBigEndian(trailer + 24, 8);
  if (offsetTable < header || offsetTable > end || objectCount == 0 ||
      objectCount > (end - offsetTable) / offsetSize || topObject >= objectCount) {
    return false;
  }

  // Reads the marker at `pos` and its count; leaves `pos` at what follows them.
  const auto readCount = [&](size_t& pos, uint64_t& count) {
    count = b[pos++] & 0x0F;
    if (count != 0x0F) return true;
    if (pos >= end || (b[pos] & 0xF0) != 0x10 || (b[pos] & 0x0F) > 3) return false;
    const size_t width = size_t{1} << (b[pos++] & 0x0F);
    if (width > end - pos) return false;
    count = readBigEndian(b.data() + pos, width);
    pos += width;
    return true;
  };

  struct Frame {
    size_t nextRef;  // position of the next reference to follow
    uint64_t left;   // references still to follow
  };
  std::vector<Frame> stack;
  // A shared string is scanned once, however often the tree repeats it.
  std::vector<bool> stringChecked(objectCount);
  uint64_t nodes = 0;
  for (uint64_t object = topObject;;) {
    // A cycle never ends, so this also stops one.
    if (++nodes > b.size()) return false;
    size_t pos = readBigEndian(b.data() + offsetTable + object * offsetSize, offsetSize);
    if (pos < header || pos >= end) return false;
    const uint8_t kind = b[pos] >> 4;
    if (kind == 0x6 || kind == 0xA || kind == 0xC || kind == 0xD) {
      uint64_t count = 0;
      if (!readCount(pos, count)) return false;
      if (kind == 0x6) {
        if (count > (end - pos) / 2) return false;
        if (!stringChecked[object]) {
          for (uint64_t i = 0; i < count; ++i) {
            if (b[pos + 2 * i] == 0 && b[pos + 2 * i + 1] == 0) return false;
          }
          stringChecked[object] = true;
        }
      } else {
        const uint64_t perEntry = kind == 0xD ? 2 : 1;
        if (count > (end - pos) / refSize / perEntry) return false;
        if (count > 0) {
          // This container sits at depth stack.size(); its entries one deeper.
          if (stack.size() >= static_cast<size_t>(kMaxDepth)) return false;
          stack.push_back({pos, count * perEntry});
        }
      }
    }
    while (!stack.empty() && stack.back().left == 0) stack.pop_back();
    if (stack.empty()) return true;
    Frame& f = stack.back();
    object = readBigEndian(b.data() + f.nextRef, refSize);
    f.nextRef += refSize;
    --f.left;
    if (object >= objectCount) return false;
  }
}

// An upper bound on the element nesting of an XML list, found the way the library reads
// the markup: comments, processing instructions and CDATA sections hide what they hold.
// A document type with an internal subset is refused outright: no list has one, and
// brackets and quotes inside it are where two readers could disagree. False when the
// nesting may pass kMaxDepth (plus the plist element and a leaf).
bool xmlNestingIsBounded(std::string_view x) {
  constexpr int kMaxElementDepth = kMaxDepth + 2;
  int depth = 0;
  for (size_t i = x.find('<'); i != std::string_view::npos; i = x.find('<', i)) {
    const std::string_view rest = x.substr(i);
    size_t stop = std::string_view::npos;
    if (rest.starts_with("<!--")) {
      stop = x.find("-->", i + 4);
      if (stop != std::string_view::npos) stop += 3;
    } else if (rest.starts_with("<![CDATA[")) {
      stop = x.find("]]>", i + 9);
      if (stop != std::string_view::npos) stop += 3;
    } else if (rest.starts_with("<?")) {
      stop = x.find("?>", i + 2);
      if (stop != std::string_view::npos) stop += 2;
    } else {
      stop = x.find('>', i + 1);
      if (stop == std::string_view::npos) break;
      if (rest.starts_with("<!")) {
        if (x.substr(i, stop - i).find('[') != std::string_view::npos) return false;
      } else if (rest.starts_with("</")) {
        depth = depth > 0 ? depth - 1 : 0;
      } else if (x[stop - 1] != '/' && ++depth > kMaxElementDepth) {
        return false;
      }
      ++stop;
    }
    // Unterminated markup: the library refuses the list, and nothing after it counts.
    if (stop == std::string_view::npos) break;
    i = stop;
  }
  return true;
}

struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<Value> toValue(plist_t node, int depth) {
  if (!node || depth > kMaxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // Signed integers travel as their two's complement.
      return Value(static_cast<int64_t>(u));
    }
    case PLIST_UID: {
      uint64_t u = 0;
      plist_get_uid_val(node, &u);
      return Value(static_cast<int64_t>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      uint64_t len = 0;
      const char* s = plist_get_string_ptr(node, &len);
      return Value(std::string(s ? s : "", s ? len : 0));
    }
    case PLIST_DATA: {
      uint64_t len = 0;
      const char* d = plist_get_data_ptr(node, &len);
      const auto* b = reinterpret_cast<const uint8_t*>(d);
      return Value(Data(b, b + (d ? len : 0)));
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // The library splits a negative time into a truncated second count and the
      // magnitude of its fraction.
      double rel = sec < 0 ? sec - usec / 1e6 : sec + usec / 1e6;
      return Value(Date{kReferenceDate + rel});
    }
    case PLIST_ARRAY: {
      Array out;
      uint32_t n = plist_array_get_size(node);
      out.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        auto item = toValue(plist_array_get_item(node, i), depth + 1);
        if (!item) return std::nullopt;
        out.push_back(std::move(*item));
      }
      return Value(std::move(out));
    }
    case PLIST_DICT: {
      Dictionary out;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      if (!it) return Value(std::move(out));
      bool ok = true;
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        auto v = toValue(item, depth + 1);
        if (v && key) out.set(key, std::move(*v));
        std::free(key);
        if (!v) {
          ok = false;
          break;
        }
      }
      std::free(it);
      if (!ok) return std::nullopt;
      return Value(std::move(out));
    }
    default: return std::nullopt;
  }
}

bool dateInRange(const Date& d) {
  double rel = std::floor(d.secondsSince1970 - kReferenceDate);
  return std::isfinite(rel) && rel >= INT32_MIN && rel <= INT32_MAX;
}

bool isPlistValue(const Value& v, int depth) {
  if (depth > kMaxDepth) return false;
  switch (v.type()) {
    case Value::Type::Null: return false;
    case Value::Type::String: {
      const std::string& s = *v.asString();
      return s.find('\0') == std::string::npos && isValidUtf8(s);
    }
    case Value::Type::Date: return dateInRange(*v.asDate());
    case Value::Type::Array:
      for (const Value& item : *v.asArray()) {
        if (!isPlistValue(item, depth + 1)) return false;
      }
      return true;
    case Value::Type::Dictionary:
      for (const auto& [k, item] : *v.asDictionary()) {
        if (k.find('\0') != std::string::npos || !isValidUtf8(k) || !isPlistValue(item, depth + 1)) return false;
      }
      return true;
    default: return true;
  }
}

// What the library hands out for a date it read from a binary list that holds it.
std::pair<int32_t, int32_t> dateThroughBinary(int32_t sec, int32_t usec) {
  PlistPtr node(plist_new_date(sec, usec));
  char* bin = nullptr;
  uint32_t len = 0;
  plist_to_bin(node.get(), &bin, &len);
  plist_t back = nullptr;
  if (bin) plist_from_bin(bin, len, &back);
  plist_to_bin_free(bin);
  PlistPtr owner(back);
  int32_t gotSec = 0, gotUsec = 0;
  if (back && plist_get_node_type(back) == PLIST_DATE) plist_get_date_val(back, &gotSec, &gotUsec);
  return {gotSec, gotUsec};
}

// A date node for seconds relative to the reference date, within the plist's range.
// The library keeps a date as a double and hands it out as seconds and microseconds with
// the fraction truncated, so about half of all whole-microsecond dates written as they are
// read back a microsecond short, and a date lost a microsecond with each save. It is
// written instead as the neighbour that reads back as meant or, where none does (some
// microseconds the library cannot hand out at all), nearest to it: the first save may
// move a date by a microsecond, later saves keep it. The library also hands out a date in
// the last second before the reference date without its sign: that second is written
// whole.
plist_t newDate(double rel) {
  double sec = std::floor(rel);
  auto usec = static_cast<int32_t>(std::lround((rel - sec) * 1e6));
  if (usec >= 1000000 && sec < INT32_MAX) {
    usec -= 1000000;
    sec += 1;
  }
  usec = std::min(usec, 999999);
  if (sec == -1) usec = 0;
  const auto whole = static_cast<int32_t>(sec);
  // Handed out: the second truncated toward zero and the magnitude of the fraction.
  const std::pair<int32_t, int32_t> meant =
      (whole < 0 && usec > 0) ? std::pair(whole + 1, 1000000 - usec) : std::pair(whole, usec);
  const auto distance = [&](std::pair<int32_t, int32_t> got) {
    return std::abs((int64_t{got.first} - meant.first) * 1000000 + (int64_t{got.second} - meant.second));
  };
  int32_t best = usec;
  int64_t bestDistance = INT64_MAX;
  for (const int32_t tried : {usec, usec + 1, usec - 1}) {
    if (tried < 0 || tried > 999999) continue;
    const int64_t d = distance(dateThroughBinary(whole, tried));
    if (d < bestDistance) {
      best = tried;
      bestDistance = d;
    }
    if (d == 0) break;
  }
  return plist_new_date(whole, best);
}

// Call only on values that passed isPlistValue.
plist_t toPlist(const Value& v) {
  switch (v.type()) {
    case Value::Type::Bool: return plist_new_bool(*v.asBool() ? 1 : 0);
    case Value::Type::Integer: return plist_new_uint(static_cast<uint64_t>(*v.asInteger()));
    case Value::Type::Real: return plist_new_real(*v.asReal());
    case Value::Type::String: return plist_new_string(v.asString()->c_str());
    case Value::Type::Data: {
      const Data& d = *v.asData();
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Type::Date: return newDate(v.asDate()->secondsSince1970 - kReferenceDate);
    case Value::Type::Array: {
      plist_t a = plist_new_array();
      for (const Value& item : *v.asArray()) plist_array_append_item(a, toPlist(item));
      return a;
    }
    case Value::Type::Dictionary: {
      plist_t d = plist_new_dict();
      for (const auto& [k, item] : *v.asDictionary()) plist_dict_set_item(d, k.c_str(), toPlist(item));
      return d;
    }
    case Value::Type::Null: break;
  }
  return nullptr;
}

PlistPtr toPlistChecked(const Value& v) {
  if (!isPlistValue(v, 0)) return nullptr;
  return PlistPtr(toPlist(v));
}

template <typename T>
std::optional<T> rootAs(std::optional<Value> v) {
  if (!v) return std::nullopt;
  if constexpr (std::is_same_v<T, Dictionary>) {
    if (Dictionary* d = v->asDictionary()) return std::move(*d);
  } else {
    if (Array* a = v->asArray()) return std::move(*a);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Value> PropertyList::fromBytes(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxBytes) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(bytes.data());
  const auto size = static_cast<uint32_t>(bytes.size());
  // The library takes its own choice of form, so the check follows that choice.
  if (plist_is_binary(text, size) ? !binaryListIsSafe(bytes)
                                  : !xmlNestingIsBounded(std::string_view(text, size))) {
    return std::nullopt;
  }
  plist_t root = nullptr;
  plist_from_memory(text, size, &root);
  PlistPtr owner(root);
  return toValue(root, 0);
}

std::optional<Value> PropertyList::fromBytes(std::string_view bytes) {
  return fromBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<Value> PropertyList::fromFile(const std::string& path) {
  auto data = FileUtil::readFile(path, kMaxBytes);
  if (!data) return std::nullopt;
  return fromBytes(std::span<const uint8_t>(*data));
}

std::optional<Dictionary> PropertyList::dictionaryFromBytes(std::span<const uint8_t> bytes) {
  return rootAs<Dictionary>(fromBytes(bytes));
}

std::optional<Array> PropertyList::arrayFromBytes(std::span<const uint8_t> bytes) {
  return rootAs<Array>(fromBytes(bytes));
}

std::optional<Dictionary> PropertyList::dictionaryFromFile(const std::string& path) {
  return rootAs<Dictionary>(fromFile(path));
}

std::optional<Array> PropertyList::arrayFromFile(const std::string& path) { return rootAs<Array>(fromFile(path)); }

bool PropertyList::isPropertyListValue(const Value& value) { return isPlistValue(value, 0); }

std::optional<std::string> PropertyList::toXml(const Value& value) {
  PlistPtr p = toPlistChecked(value);
  if (!p) return std::nullopt;
  char* xml = nullptr;
  uint32_t len = 0;
  plist_to_xml(p.get(), &xml, &len);
  if (!xml) return std::nullopt;
  std::string out(xml, len);
  plist_to_xml_free(xml);
  return out;
}

std::optional<Data> PropertyList::toBinary(const Value& value) {
  PlistPtr p = toPlistChecked(value);
  if (!p) return std::nullopt;
  char* bin = nullptr;
  uint32_t len = 0;
  plist_to_bin(p.get(), &bin, &len);
  if (!bin) return std::nullopt;
  const auto* b = reinterpret_cast<const uint8_t*>(bin);
  Data out(b, b + len);
  plist_to_bin_free(bin);
  return out;
}

bool PropertyList::writeXml(const Value& value, const std::string& path, unsigned mode) {
  auto xml = toXml(value);
  return xml && FileUtil::writeAtomically(path, std::string_view(*xml), mode);
}

bool PropertyList::writeBinary(const Value& value, const std::string& path, unsigned mode) {
  auto bin = toBinary(value);
  return bin && FileUtil::writeAtomically(path, std::span<const uint8_t>(*bin), mode);
}

}  // namespace platform
