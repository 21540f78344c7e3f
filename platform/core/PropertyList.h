#pragma once
// Property lists (XML and binary) read into and written from Value.
// Mapping: dictionary <-> Dictionary (key order kept), array <-> Array, string <->
// string, integer <-> Integer, real <-> Real, true/false <-> Bool, date <-> Date,
// data <-> Data. A keyed-archive UID reads as an Integer. Null has no plist form:
// a value holding null anywhere cannot be written.
//
// Reading never fails loudly: a missing, empty, oversized or unparsable file, or a
// root of another kind than the one asked for, gives nothing.
//
// The plist library (libplist 2.2) aborts, overflows its stack or runs without end on
// some damaged lists, so every list is checked before the library sees it, and one
// that fails the check reads like any other unreadable list:
// - a binary string object in UTF-16 that holds U+0000 (the library keeps the NUL,
//   then asserts when it reads that string as a dictionary key);
// - nesting deeper than kMaxDepth (the library parses and frees recursively);
// - a binary list whose objects, expanded into the tree the library builds, outnumber
//   its bytes. Writers share equal leaf objects but never containers, so a real list
//   expands to one node per reference it stores; a shared container is how a few
//   hundred bytes ask for billions of nodes;
// - a binary reference, offset or container outside the list, or a cycle.
//
// Binary list: what the check reads. Header "bplist00", objects, offset table, trailer.
// Byte order: big-endian. Offsets and references are unsigned, of the widths the trailer gives.
// Trailer, the last kBinaryTrailerBytes bytes:
// offset  size  field         meaning
//      0     6  unused
//      6     1  offsetSize    width of one offset-table entry, 1..8
//      7     1  refSize       width of one object reference, 1..8
//      8     8  objectCount   entries in the offset table
//     16     8  topObject     reference of the root object
//     24     8  offsetTable   file offset of the offset table (objectCount * offsetSize bytes)
// Object: one marker byte, high nibble the kind, low nibble a count; a count of 15
// means the count follows as an integer object (marker 0x10-0x13, then 1, 2, 4 or 8 bytes).
// marker  kind            what follows the marker (and any count)
//   0x0n  null/bool/fill  nothing
//   0x1n  integer         2^n bytes
//   0x2n  real            2^n bytes
//   0x33  date            8 bytes
//   0x4n  data            n bytes
//   0x5n  ASCII string    n bytes
//   0x6n  UTF-16 string   n units, 2n bytes; none may be U+0000
//   0x8n  UID             n+1 bytes
//   0xAn  array           n references
//   0xCn  set             n references
//   0xDn  dictionary      n key references, then n value references
// Example (hex), the 53-byte list { "a\u0000" : 1 }, refused:
//   62 70 6C 69 73 74 30 30                     "bplist00"
//   D1 01 02                                    object 0 at 8: dictionary, key 1, value 2
//   62 00 61 00 00                              object 1 at 11: UTF-16 string "a", U+0000
//   10 01                                       object 2 at 16: integer 1
//   08 0B 10                                    offset table at 18
//   00*6 01 01 00*7 03 00*8 00*7 12             trailer: sizes 1, 3 objects, top 0, table at 18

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
  // Containers nested deeper than this (the root at depth 0) are refused.
  static constexpr int kMaxDepth = 256;
  static constexpr std::string_view kBinaryMagic = "bplist00";
  static constexpr size_t kBinaryTrailerBytes = 32;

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
