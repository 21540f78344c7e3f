// Feeds arbitrary bytes to the property-list reader. A list that reads, and whose value
// has a plist form, must come back equal through both writers and the reader again:
// - through the binary form, equal except that a date may move by a microsecond (some
//   microseconds the plist library cannot hand out), and then exactly equal on a second
//   save;
// - through the XML form, equal except that dates carry whole seconds.
// A real that is NaN counts as equal to NaN.
//
// Input: the list's bytes, XML or binary.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "fuzz/FuzzPieces.h"
#include "platform/core/PropertyList.h"

namespace {

using platform::Value;

enum class Dates { Exact, WithinAMicrosecond, WholeSeconds };

bool same(const Value& a, const Value& b, Dates dates) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Value::Type::Real: {
      const double x = *a.asReal(), y = *b.asReal();
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    case Value::Type::Date: {
      const double x = a.asDate()->secondsSince1970, y = b.asDate()->secondsSince1970;
      switch (dates) {
        case Dates::Exact: return x == y;
        case Dates::WithinAMicrosecond: return std::fabs(x - y) < 1.5e-6;
        case Dates::WholeSeconds: return std::floor(y) == y && std::fabs(x - y) < 1;
      }
      return false;
    }
    case Value::Type::Array: {
      const platform::Array& x = *a.asArray();
      const platform::Array& y = *b.asArray();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!same(x[i], y[i], dates)) return false;
      }
      return true;
    }
    case Value::Type::Dictionary: {
      const platform::Dictionary& x = *a.asDictionary();
      const platform::Dictionary& y = *b.asDictionary();
      if (x.keys() != y.keys()) return false;
      for (const auto& [k, item] : x) {
        if (!same(item, y[k], dates)) return false;
      }
      return true;
    }
    default: return a == b;
  }
}

std::optional<Value> throughBinary(const Value& v) {
  const std::optional<platform::Data> binary = platform::PropertyList::toBinary(v);
  check(binary.has_value());
  return platform::PropertyList::fromBytes(std::span<const uint8_t>(*binary));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<Value> read = platform::PropertyList::fromBytes(std::span<const uint8_t>(data, size));
  if (!read || !platform::PropertyList::isPropertyListValue(*read)) return 0;

  const std::optional<Value> once = throughBinary(*read);
  check(once && same(*read, *once, Dates::WithinAMicrosecond));
  const std::optional<Value> twice = throughBinary(*once);
  check(twice && same(*once, *twice, Dates::Exact));

  const std::optional<std::string> xml = platform::PropertyList::toXml(*read);
  check(xml.has_value());
  const std::optional<Value> fromXml = platform::PropertyList::fromBytes(*xml);
  check(fromXml && same(*read, *fromXml, Dates::WholeSeconds));
  return 0;
}
