/*
 * Implements the ordered dictionary and the conversions, text form and equality of the dynamic
 * value type. A dictionary keeps its entries in a vector, which alone decides the order; once it
 * is large enough, a hash index maps keys to vector positions and must be kept in step by whatever
 * adds or removes entries. Conversions switch on the stored type and leave strings to the number
 * readers. The text form is built by two functions that call each other, one for nested values and
 * one for quoting strings.
 */
#include "platform/core/Value.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/core/Numbers.h"

namespace platform {

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
  // Goes through set(), so a repeated key leaves one entry, at the first position and with the
  // last value.
  for (const auto& e : entries) set(e.first, e.second);
}

namespace {

// Below this many entries a key is found by scanning them: most dictionaries (a request's
// fields, a hook's arguments) are that small, and the scan needs no hash node per key and
// makes copies cheap. From it on, index_ maps every key to its position; below it,
// index_ is empty.
constexpr size_t kIndexedFrom = 12;

}  // namespace

bool Dictionary::contains(std::string_view key) const { return find(key) != nullptr; }

const Value* Dictionary::find(std::string_view key) const {
  // The cast is sound because the non-const overload changes nothing; it only hands out a mutable
  // pointer.
  return const_cast<Dictionary*>(this)->find(key);
}

Value* Dictionary::find(std::string_view key) {
  if (entries_.size() < kIndexedFrom) {
    for (Entry& entry : entries_) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }
  auto it = index_.find(key);
  // The pointer leads into the vector, so appending or erasing an entry can invalidate it.
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

const Value& Dictionary::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : nullValue();
}

void Dictionary::set(std::string key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  if (entries_.empty()) entries_.reserve(4);
  entries_.emplace_back(std::move(key), std::move(value));
  // The twelfth entry indexes all twelve at once; after that each new one adds only itself, the
  // thirteenth at position 12.
  if (entries_.size() == kIndexedFrom) {
    reindex();
  } else if (entries_.size() > kIndexedFrom) {
    index_.emplace(entries_.back().first, entries_.size() - 1);
  }
}

bool Dictionary::erase(std::string_view key) {
  // The size is no valid position, so it stands for "not found" until a match replaces it.
  size_t position = entries_.size();
  if (entries_.size() < kIndexedFrom) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == key) {
        position = i;
        break;
      }
    }
  } else if (auto it = index_.find(key); it != index_.end()) {
    position = it->second;
  }
  if (position == entries_.size()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
  // Going from 12 entries to 11 returns to scanning. Going from 13 to 12 keeps the index, but
  // entries behind the removed one have moved down by one, so their positions are built anew.
  if (entries_.size() < kIndexedFrom) {
    index_.clear();
  } else {
    reindex();
  }
  return true;
}

void Dictionary::clear() {
  entries_.clear();
  index_.clear();
}

std::vector<std::string> Dictionary::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

void Dictionary::reindex() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
}

// Key order does not matter for equality, as with the platform's dictionaries.
bool operator==(const Dictionary& a, const Dictionary& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [k, v] : a.entries_) {
    // One direction is enough: keys are unique within a dictionary and the sizes are equal, so b
    // cannot hold a key that a lacks.
    const Value* o = b.find(k);
    if (!o || !(*o == v)) return false;
  }
  return true;
}

const Value& nullValue() {
  // Static, so the references that operator[] returns for absent keys outlive the call.
  static const Value kNull;
  return kNull;
}

namespace {

// Converting a double outside T's range is undefined behaviour, so the limits are tested first and
// NaN gives 0. For int64_t the maximum rounds up to 2^63 as a double, hence ">=": 2^63 itself must
// not reach the cast. In range, the fraction is cut off: -2.9 gives -2.
template <typename T>
T saturate(double d) {
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(d);
}

void describe(const Value& v, std::string& out, int indent);

void indentTo(std::string& out, int indent) { out.append(static_cast<size_t>(indent) * 4, ' '); }

// True for an empty string or one with an ASCII character other than letters, digits, '_' and '.':
// "a_b" stays bare, "a-b" is quoted. Bytes from 0x80 up do not call for quotes.
bool needsQuotes(const std::string& s) {
  if (s.empty()) return true;
  for (unsigned char c : s) {
    if (!(std::isalnum(c) || c == '_' || c == '.' || c >= 0x80)) return true;
  }
  return false;
}

void describeLeaf(const Value& v, std::string& out, bool quote) {
  if (const std::string* s = v.asString()) {
    if (quote && needsQuotes(*s)) {
      out += '"';
      for (char c : *s) {
        // Only quotes and backslashes are escaped; a line break inside the string is written as it
        // is.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      out += '"';
    } else {
      out += *s;
    }
    return;
  }
  describe(v, out, 0);
}

// `indent` counts nesting levels of four blanks. The caller has already placed the opening
// bracket's line, so only the items and the closing bracket are indented here. A string passed in
// directly is written bare; inside a collection it goes through describeLeaf and may be quoted.
void describe(const Value& v, std::string& out, int indent) {
  switch (v.type()) {
    case Value::Type::Null: out += "(null)"; return;
    case Value::Type::Bool: out += *v.asBool() ? "1" : "0"; return;
    case Value::Type::Integer: out += std::to_string(*v.asInteger()); return;
    case Value::Type::Real: out += numberText(*v.asReal()); return;
    case Value::Type::String: out += *v.asString(); return;
    case Value::Type::Data: {
      static const char* hex = "0123456789abcdef";
      out += '<';
      const Data& d = *v.asData();
      for (size_t i = 0; i < d.size(); ++i) {
        // A blank parts each group of four bytes: 01 02 03 04 05 gives "<01020304 05>".
        if (i && i % 4 == 0) out += ' ';
        out += hex[d[i] >> 4];
        out += hex[d[i] & 15];
      }
      out += '>';
      return;
    }
    case Value::Type::Date: out += numberText(v.asDate()->secondsSince1970); return;
    case Value::Type::Array: {
      out += "(\n";
      const Array& a = *v.asArray();
      for (size_t i = 0; i < a.size(); ++i) {
        indentTo(out, indent + 1);
        if (a[i].isArray() || a[i].isDictionary()) describe(a[i], out, indent + 1);
        else describeLeaf(a[i], out, true);
        // Commas stand between array items only, whereas each dictionary entry below ends in a
        // semicolon.
        out += i + 1 < a.size() ? ",\n" : "\n";
      }
      indentTo(out, indent);
      out += ')';
      return;
    }
    case Value::Type::Dictionary: {
      out += "{\n";
      for (const auto& [k, item] : *v.asDictionary()) {
        indentTo(out, indent + 1);
        describeLeaf(Value(k), out, true);
        out += " = ";
        if (item.isArray() || item.isDictionary()) describe(item, out, indent + 1);
        else describeLeaf(item, out, true);
        out += ";\n";
      }
      indentTo(out, indent);
      out += '}';
      return;
    }
  }
}

}  // namespace

int64_t Value::longLongValue() const {
  switch (type()) {
    case Type::Bool: return *asBool() ? 1 : 0;
    case Type::Integer: return *asInteger();
    case Type::Real: return saturate<int64_t>(*asReal());
    case Type::String: return platform::longLongValue(*asString());
    default: return 0;
  }
}

int32_t Value::intValue() const {
  switch (type()) {
    case Type::Real: return saturate<int32_t>(*asReal());
    case Type::String: return platform::intValue(*asString());
    // Bools and integers are widened first and then clamped, so 3000000000 gives 2147483647
    // instead of wrapping; the remaining types arrive as 0.
    default: {
      int64_t v = longLongValue();
      if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
      if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
      return static_cast<int32_t>(v);
    }
  }
}

double Value::doubleValue() const {
  switch (type()) {
    case Type::Bool: return *asBool() ? 1 : 0;
    case Type::Integer: return static_cast<double>(*asInteger());
    case Type::Real: return *asReal();
    case Type::String: return platform::doubleValue(*asString());
    default: return 0;
  }
}

float Value::floatValue() const { return static_cast<float>(doubleValue()); }

bool Value::boolValue() const {
  switch (type()) {
    case Type::Bool: return *asBool();
    case Type::Integer: return *asInteger() != 0;
    case Type::Real: return *asReal() != 0;
    case Type::String: return platform::boolValue(*asString());
    default: return false;
  }
}

std::string Value::description() const {
  std::string out;
  describe(*this, out, 0);
  return out;
}

// Returns a reference in both cases: into this value, valid while its string is left alone, or to
// the static empty string.
const std::string& Value::stringOrEmpty() const {
  static const std::string kEmpty;
  const std::string* s = asString();
  return s ? *s : kEmpty;
}

// Numbers compare by value across bool, integer and real, as the platform's numbers do.
bool operator==(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    if (a.isReal() || b.isReal()) return a.doubleValue() == b.doubleValue();
    // Without a real on either side the comparison stays in int64_t; as doubles, 9007199254740993
    // and 9007199254740992 would come out equal.
    return a.longLongValue() == b.longLongValue();
  }
  // The variant compares type before content, so the string "1" does not equal the integer 1,
  // while two nulls are equal.
  return a.v_ == b.v_;
}

}  // namespace platform
