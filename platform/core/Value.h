#pragma once
// Value: the one dynamic value type that flows through dictionaries, property lists,
// JSON, server answers and hooks. Dictionaries keep insertion order, because field
// order on the wire and case-insensitive lookups ("the later key wins") depend on it.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Value;

using Data = std::vector<uint8_t>;
using Array = std::vector<Value>;

// A point in time, seconds since 1970-01-01 00:00 UTC.
struct Date {
  double secondsSince1970 = 0;
  friend bool operator==(const Date&, const Date&) = default;
};

// Insertion-ordered string-keyed dictionary. Setting an existing key keeps its
// position; removing a key keeps the order of the rest.
class Dictionary {
 public:
  using Entry = std::pair<std::string, Value>;

  Dictionary() = default;
  Dictionary(std::initializer_list<Entry> entries);

  size_t size() const;
  bool empty() const;

  bool contains(std::string_view key) const;
  // Exact lookup; nullptr when absent.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Exact lookup; a null Value when absent.
  const Value& operator[](std::string_view key) const;

  void set(std::string key, Value value);
  bool erase(std::string_view key);
  void clear();

  // Keys in insertion order.
  std::vector<std::string> keys() const;
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;

  friend bool operator==(const Dictionary& a, const Dictionary& b);

 private:
  void reindex();

  // Looked up by string_view without making a std::string of the key.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index_;  // key -> position in entries_
};

class Value {
 public:
  enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(int64_t{i}) {}
  Value(unsigned i) : v_(int64_t{i}) {}
  Value(long i) : v_(int64_t{i}) {}
  Value(long long i) : v_(int64_t{i}) {}
  Value(unsigned long i) : v_(static_cast<int64_t>(i)) {}
  Value(unsigned long long i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(platform::Data d) : v_(std::move(d)) {}
  Value(platform::Date d) : v_(d) {}
  Value(platform::Array a) : v_(std::move(a)) {}
  Value(platform::Dictionary d) : v_(std::move(d)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInteger() const { return type() == Type::Integer; }
  bool isReal() const { return type() == Type::Real; }
  bool isNumber() const { return isBool() || isInteger() || isReal(); }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }
  explicit operator bool() const { return !isNull(); }

  // Typed access; nullptr when the value is of another type.
  const bool* asBool() const { return std::get_if<bool>(&v_); }
  const int64_t* asInteger() const { return std::get_if<int64_t>(&v_); }
  const double* asReal() const { return std::get_if<double>(&v_); }
  const std::string* asString() const { return std::get_if<std::string>(&v_); }
  std::string* asString() { return std::get_if<std::string>(&v_); }
  const platform::Data* asData() const { return std::get_if<platform::Data>(&v_); }
  const platform::Date* asDate() const { return std::get_if<platform::Date>(&v_); }
  const platform::Array* asArray() const { return std::get_if<platform::Array>(&v_); }
  platform::Array* asArray() { return std::get_if<platform::Array>(&v_); }
  const platform::Dictionary* asDictionary() const { return std::get_if<platform::Dictionary>(&v_); }
  platform::Dictionary* asDictionary() { return std::get_if<platform::Dictionary>(&v_); }

  // Conversions with the platform's rules: strings are read by the number readers
  // (leading blanks, sign, digits, 0 when none; intValue saturates at 32 bits);
  // numbers convert; anything else gives 0 / NO.
  int32_t intValue() const;
  int64_t longLongValue() const;
  float floatValue() const;
  double doubleValue() const;
  bool boolValue() const;

  // "%@" text of the value: a string gives itself, a number its decimal text,
  // null "(null)", collections a property-list-like description.
  std::string description() const;
  // The string itself, or "" for any other type (no conversion).
  const std::string& stringOrEmpty() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, platform::Data, platform::Date,
               platform::Array, platform::Dictionary>
      v_;
};

// Defined here, where Value is complete (clang needs it for the vector of entries).
inline size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const { return entries_.begin(); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const { return entries_.end(); }

// A shared null value for lookups that find nothing.
const Value& nullValue();

}  // namespace platform
