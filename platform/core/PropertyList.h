#pragma once
// Property lists (XML and binary) read into and written from Value.
// Mapping: dictionary <-> Dictionary (key order kept), array <-> Array, string <->
// string, integer <-> Integer, real <-> Real, true/false <-> Bool, date <-> Date,
// data <-> Data. A keyed-archive UID reads as an Integer. Null has no plist form:
// a value holding null anywhere cannot be written.
//
// Reading never fails loudly: a missing, empty, oversized or unparsable file, or a
// root of another kind than the one asked for, gives nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace platform {

class PropertyList {
 public:
  // Files and byte buffers above this size are refused unread.
  static constexpr size_t kMaxBytes = 64u * 1024 * 1024;

  PropertyList() = delete;

  // XML or binary, detected from the bytes.
  static std::optional<Value> fromBytes(std::span<const uint8_t> bytes);
  static std::optional<Value> fromBytes(std::string_view bytes);
  static std::optional<Value> fromFile(const std::string& path);

  // The same, but only a root of the asked kind counts.
  static std::optional<Dictionary> dictionaryFromBytes(std::span<const uint8_t> bytes);
  static std::optional<Array> arrayFromBytes(std::span<const uint8_t> bytes);
  static std::optional<Dictionary> dictionaryFromFile(const std::string& path);
  static std::optional<Array> arrayFromFile(const std::string& path);

  // True when the value and everything inside it has a plist form: no null, strings
  // valid UTF-8 without NUL characters, dates within the plist's 32-bit second range
  // around 2001-01-01 (about 1933 to 2069).
  static bool isPropertyListValue(const Value& value);

  // Nothing when the value has no plist form.
  static std::optional<std::string> toXml(const Value& value);
  static std::optional<Data> toBinary(const Value& value);

  // Writes XML atomically (a temporary file in the same folder, flushed, then renamed
  // over the target). False, with any old file left as it was, when the value has no
  // plist form or the file cannot be written. `mode` as for FileUtil::writeAtomically.
  static bool writeXml(const Value& value, const std::string& path, unsigned mode = 0600);
  static bool writeBinary(const Value& value, const std::string& path, unsigned mode = 0600);
};

}  // namespace platform
