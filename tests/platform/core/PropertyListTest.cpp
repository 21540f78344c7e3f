/*
 * Checks PropertyList in both directions: values leave through toXml, toBinary or the file
 * writers, come back through the readers and must compare equal. The other half feeds the readers
 * damaged, oversized or deeply nested lists and expects an empty optional, never a partial value.
 * BinaryList assembles binary lists object by object so that a test can break one detail at a
 * time. nestedBinary, nestedXml and nestedValue describe the same tree in three forms, which lets
 * a reader's result be compared with a value built in memory. Tests that touch the disk own a
 * TempFolder, so they share no files.
 */
#include "platform/core/PropertyList.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/FileUtil.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

// One value of every kind, nested, with keys out of alphabetical order.
Value everyKind(double dateSeconds) {
  // The values are picked to expose lossy paths. 9007199254740993 is 2^53 + 1, which a double
  // cannot hold, so an integer passed through a real would come back as ...992. 0.1 has no exact
  // binary form and survives XML only if enough digits are printed. The empty string, data, array
  // and dictionary must come back as empty values of their own kind. The date is a parameter
  // because the two formats keep different precision.
  return Dictionary{
      {"zeta", true},
      {"alpha", false},
      {"int", 42},
      {"negative", -7},
      {"big", int64_t{9007199254740993}},
      {"real", 0.1},
      {"tiny", 1e-300},
      {"text", "中文 <&> \"q\""},
      {"empty", ""},
      {"data", Data{0, 1, 2, 0xFF}},
      {"date", Date{dateSeconds}},
      {"list", Array{1, "two", Array{}, Dictionary{}}},
      {"nested", Dictionary{{"b", 2}, {"a", Array{Data{}, 3.5}}}},
  };
}

TEST(PropertyListTest, XmlRoundTripKeepsEveryKindAndKeyOrder) {
  Value v = everyKind(1700000000);  // XML dates carry whole seconds
  auto xml = PropertyList::toXml(v);
  ASSERT_TRUE(xml);
  auto back = PropertyList::fromBytes(*xml);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
  // Order is compared apart from the values, so the test does not depend on whether equality of
  // dictionaries looks at it.
  EXPECT_EQ(back->asDictionary()->keys(), v.asDictionary()->keys());
  const Dictionary& d = *back->asDictionary();
  // The kind is asserted as well as the number, so an integer that returns as a real is noticed.
  ASSERT_TRUE(d["big"].isInteger());
  EXPECT_EQ(*d["big"].asInteger(), int64_t{9007199254740993});
  EXPECT_TRUE(d["real"].isReal());
}

TEST(PropertyListTest, BinaryRoundTripKeepsEveryKindAndFractionalDates) {
  // Binary dates count seconds from the start of 2001, which is 978307200 here. The three dates
  // lie after it, on it and before it, so positive, zero and negative counts are covered. The
  // fractions .25 and .5 are exact in binary, which permits exact comparison.
  for (double when : {1700000000.25, 978307200.0, 900000000.5}) {
    SCOPED_TRACE(when);
    Value v = everyKind(when);
    auto bin = PropertyList::toBinary(v);
    ASSERT_TRUE(bin);
    // Stops the test before the next line reads six bytes from a shorter buffer.
    ASSERT_GE(bin->size(), 8u);
    EXPECT_EQ(std::string(bin->begin(), bin->begin() + 6), "bplist");
    auto back = PropertyList::fromBytes(std::span<const uint8_t>(*bin));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
  }
}

TEST(PropertyListTest, BinaryDatesStayPutThroughRepeatedSaves) {
  // One save and one load. A failure of either step gives nullopt, so results can be compared as
  // optionals.
  const auto throughBinary = [](const Value& v) {
    auto bin = PropertyList::toBinary(v);
    return bin ? PropertyList::fromBytes(std::span<const uint8_t>(*bin)) : std::nullopt;
  };
  // One base lies after 2001 and one before, so the stored count is positive for the first and
  // negative for the second.
  for (double base : {1577934245.0, 900000000.0}) {
    for (int micros = 0; micros < 300; ++micros) {
      SCOPED_TRACE(testing::Message() << base << " + " << micros << " us");
      const double when = base + micros / 1e6;
      const auto once = throughBinary(Value(Date{when}));
      ASSERT_TRUE(once && once->asDate());
      // Some microseconds the library cannot hand out: the first save moves those by one.
      EXPECT_NEAR(once->asDate()->secondsSince1970, when, 1.5e-6);
      // A date may shift on its first save, but what was read back must then be a fixed point.
      // Otherwise a file that is loaded and saved again and again would drift a little each time.
      EXPECT_EQ(throughBinary(*once), once);
      EXPECT_EQ(throughBinary(*throughBinary(*once)), once);
    }
  }
  // The library hands out a date in the last second before 2001 without the sign of its
  // fraction: that second is kept whole, never moved past 2001.
  EXPECT_EQ(throughBinary(Value(Date{978307200.0 - 0.25})), std::optional<Value>(Date{978307199.0}));
}

TEST(PropertyListTest, ReadsHandWrittenXml) {
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>name</key><string>qmx</string>
  <key>on</key><true/>
  <key>count</key><integer>-3</integer>
  <key>ratio</key><real>2.5</real>
  <key>when</key><date>2001-01-02T00:00:00Z</date>
  <key>raw</key><data>AAEC</data>
  <key>rows</key><array><string>a</string><integer>1</integer></array>
</dict>
</plist>)";
  // strlen leaves the terminating NUL out of the span, so the reader gets the markup alone.
  auto d = PropertyList::dictionaryFromBytes(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(xml), std::strlen(xml)));
  ASSERT_TRUE(d);
  // The date is one day after the start of 2001: 978307200 + 86400 = 978393600. The text AAEC is
  // base64 for the bytes 0, 1, 2.
  Value want = Dictionary{{"name", "qmx"},       {"on", true},
                          {"count", -3},         {"ratio", 2.5},
                          {"when", Date{978393600}}, {"raw", Data{0, 1, 2}},
                          {"rows", Array{"a", 1}}};
  EXPECT_EQ(Value(*d), want);
}

TEST(PropertyListTest, BadInputGivesNothing) {
  testsupport::TempFolder dir;
  auto arrayFile = PropertyList::toXml(Array{1, 2});
  ASSERT_TRUE(arrayFile);
  // Contents of nullopt mean that no file is written for the row. The three flags say which of
  // fromFile, dictionaryFromFile and arrayFromFile must return a value.
  struct Case { const char* why; std::optional<std::string> contents; bool anyRoot; bool dictRoot; bool arrayRoot; };
  // Both cut rows start as a real list would, so recognising the format is not enough and the body
  // has to be checked too. The array row is a good list that dictionaryFromFile must still refuse
  // because of its root.
  const Case kCases[] = {
      {"missing file", std::nullopt, false, false, false},
      {"empty file", "", false, false, false},
      {"garbage", "not a plist at all", false, false, false},
      {"cut XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key>", false, false, false},
      {"cut binary", "bplist00\x01\x02", false, false, false},
      {"array root", *arrayFile, true, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("case.plist");
    // All rows use the same path. Removing it first keeps a row without contents from reading the
    // file of an earlier row; removing an absent file is no error.
    std::filesystem::remove(path);
    if (c.contents) dir.write("case.plist", *c.contents);
    EXPECT_EQ(PropertyList::fromFile(path).has_value(), c.anyRoot);
    EXPECT_EQ(PropertyList::dictionaryFromFile(path).has_value(), c.dictRoot);
    EXPECT_EQ(PropertyList::arrayFromFile(path).has_value(), c.arrayRoot);
  }
  EXPECT_FALSE(PropertyList::fromFile(dir.path()).has_value());  // a folder
}

// ---- lists the plist library must never see ----

// The header's example: { "a\u0000" : 1 }, its key a UTF-16 string holding U+0000.
const Data kNulKeyList = {
    'b', 'p', 'l', 'i', 's', 't', '0', '0',     // header
    0xD1, 0x01, 0x02,                           // object 0: dictionary, key 1, value 2
    0x62, 0x00, 0x61, 0x00, 0x00,               // object 1: UTF-16 "a", U+0000
    0x10, 0x01,                                 // object 2: integer 1
    0x08, 0x0B, 0x10,                           // offset table
    0, 0, 0, 0, 0, 0, 1, 1,                     // trailer: offset and reference widths
    0, 0, 0, 0, 0, 0, 0, 3,                     //   objects
    0, 0, 0, 0, 0, 0, 0, 0,                     //   top object
    0, 0, 0, 0, 0, 0, 0, 0x12,                  //   offset table at 18
};

// Builds a binary list from whole objects: 2-byte references, 4-byte offsets.
class BinaryList {
 public:
  // bytes() writes this width into the trailer and ref() emits that many bytes, so the two must
  // change together.
  static constexpr size_t kRefSize = 2;

  static Data ref(uint64_t object) { return {static_cast<uint8_t>(object >> 8), static_cast<uint8_t>(object)}; }
  // A marker with its count, the count following as an integer object from 15 on.
  static Data marker(uint8_t kind, uint64_t count) {
    // The kind fills the high four bits and the count the low four: an array of two starts with
    // 0xA2. The low value 15 says that the count follows, so 15 itself already needs the long
    // form.
    if (count < 15) return {static_cast<uint8_t>(kind << 4 | count)};
    // 0x13 announces an integer of 2^3 = 8 bytes. Its upper four are fixed at zero, so the count
    // must fit in 32 bits. An array of 1000 becomes AF 13, four zeros, then 00 00 03 E8.
    return {static_cast<uint8_t>(kind << 4 | 0x0F), 0x13, 0, 0, 0, 0, static_cast<uint8_t>(count >> 24),
            static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
  }
  // The count is passed apart from the references for two reasons: a dictionary counts pairs while
  // holding two references for each, and a test can announce more entries than it supplies.
  static Data container(uint8_t kind, const std::vector<uint64_t>& refs, uint64_t count) {
    Data out = marker(kind, count);
    for (uint64_t r : refs) append(out, ref(r));
    return out;
  }
  static Data array(const std::vector<uint64_t>& refs) { return container(0xA, refs, refs.size()); }
  // The format puts the key references first and the value references after them, not in pairs.
  // Keys {1} and values {2} give D1 00 01 00 02. Both lists must have the same length, as the
  // count comes from the keys.
  static Data dictionary(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& values) {
    std::vector<uint64_t> refs = keys;
    refs.insert(refs.end(), values.begin(), values.end());
    return container(0xD, refs, keys.size());
  }
  // The count is in units, not bytes, and each unit is stored high byte first: {0x4E2D, 0x0000}
  // becomes 62 4E 2D 00 00.
  static Data utf16(const std::vector<uint16_t>& units) {
    Data out = marker(0x6, units.size());
    for (uint16_t u : units) append(out, {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)});
    return out;
  }
  static Data ascii(std::string_view text) {
    Data out = marker(0x5, text.size());
    out.insert(out.end(), text.begin(), text.end());
    return out;
  }
  static Data integer(uint8_t v) { return {0x10, v}; }

  // Returns the object's number, counted from 0 in the order of the calls. Containers usually name
  // objects that are added later, so the order of add calls has to match the numbers used in the
  // references.
  uint64_t add(Data object) {
    objects_.push_back(std::move(object));
    return objects_.size() - 1;
  }
  // `badOffset` replaces the offset of object 0 when set.
  Data bytes(uint64_t top = 0, std::optional<uint32_t> badOffset = std::nullopt) const {
    // Lays out the magic, the objects, the offset table and the trailer. Each offset is noted just
    // before its object is appended, so it is right whatever the objects' lengths.
    Data out(PropertyList::kBinaryMagic.begin(), PropertyList::kBinaryMagic.end());
    std::vector<uint32_t> offsets;
    for (const Data& o : objects_) {
      offsets.push_back(static_cast<uint32_t>(out.size()));
      append(out, o);
    }
    // Needs at least one object, since it overwrites the first entry.
    if (badOffset) offsets[0] = *badOffset;
    // Taken before the offsets are appended, because the trailer must point at the start of the
    // table.
    const uint64_t table = out.size();
    for (uint32_t o : offsets) append(out, be(o, 4));
    // The trailer is 32 bytes: six zeros, two widths, then object count, top object and table
    // position in 8 bytes each. The width 4 must agree with the be(o, 4) above.
    append(out, Data(6, 0));
    append(out, {4, kRefSize});
    append(out, be(objects_.size(), 8));
    append(out, be(top, 8));
    append(out, be(table, 8));
    return out;
  }

 private:
  // `more` must not be `out` itself: inserting a vector's own range into it is undefined.
  static void append(Data& out, const Data& more) { out.insert(out.end(), more.begin(), more.end()); }
  // High byte first, padded to `width` bytes: be(18, 4) gives 00 00 00 12.
  static Data be(uint64_t v, int width) {
    Data out;
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
  }
  std::vector<Data> objects_;
};

// `levels` arrays, each holding the next; the innermost holds the integer 7.
Data nestedBinary(size_t levels) {
  // Array i refers to object i + 1, and the integer is added last as object `levels`. Two levels
  // give arrays 0 and 1 and the integer as object 2; zero levels give the bare integer.
  BinaryList list;
  for (size_t i = 0; i < levels; ++i) list.add(BinaryList::array({i + 1}));
  list.add(BinaryList::integer(7));
  return list.bytes();
}

std::string nestedXml(size_t levels) {
  std::string x = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (size_t i = 0; i < levels; ++i) x += "<array>";
  x += "<integer>7</integer>";
  for (size_t i = 0; i < levels; ++i) x += "</array>";
  return x + "</plist>";
}

Value nestedValue(size_t levels) {
  // Wraps from the inside out, so two levels give [[7]]. `v` is moved from and assigned anew in
  // the same statement.
  Value v(7);
  for (size_t i = 0; i < levels; ++i) v = Value(Array{std::move(v)});
  return v;
}

TEST(PropertyListTest, ExampleListWithANulKeyIsRefusedAsAnyUnreadableList) {
  // Guards the hand-counted offsets: 8 header bytes, 10 of objects, 3 offsets and 32 of trailer
  // make 53.
  ASSERT_EQ(kNulKeyList.size(), 53u);
  EXPECT_FALSE(PropertyList::fromBytes(std::span<const uint8_t>(kNulKeyList)));
  EXPECT_FALSE(PropertyList::dictionaryFromBytes(kNulKeyList));
  testsupport::TempFolder dir;
  dir.write("nul.plist", std::string(kNulKeyList.begin(), kNulKeyList.end()));
  EXPECT_FALSE(PropertyList::dictionaryFromFile(dir.file("nul.plist")));

  // The same list with "ab" for the key reads.
  Data fine = kNulKeyList;
  // The key object starts at 11 with its marker; its units fill 12 to 13 and 14 to 15. Byte 15 is
  // thus the low half of U+0000. As nothing else changes, the refusals above must come from the
  // NUL and not from the layout.
  fine[15] = 'b';
  EXPECT_EQ(PropertyList::fromBytes(std::span<const uint8_t>(fine)), std::optional<Value>(Dictionary{{"ab", 1}}));
}

TEST(PropertyListTest, DamagedBinaryListsAreRefusedBeforeTheLibrarySeesThem) {
  struct Case {
    const char* why;
    Data bytes;
  };
  std::vector<Case> cases;
  {
    BinaryList l;
    l.add(BinaryList::dictionary({1}, {2}));
    l.add(BinaryList::ascii("k"));
    l.add(BinaryList::utf16({0x4E2D, 0x0000}));
    cases.push_back({"a value in UTF-16 holding U+0000", l.bytes()});
  }
  {
    // Forty units need the long count form, and the zero stands at the very end, so a check has to
    // read the extended count and scan the whole string. The parentheses matter: braces would make
    // a vector of two elements.
    std::vector<uint16_t> units(40, 'x');
    units.back() = 0;
    BinaryList l;
    l.add(BinaryList::dictionary({1}, {2}));
    l.add(BinaryList::utf16(units));
    l.add(BinaryList::integer(1));
    cases.push_back({"a long key whose last unit is U+0000", l.bytes()});
  }
  cases.push_back({"one level deeper than allowed", nestedBinary(PropertyList::kMaxDepth + 1)});
  // Deep enough to overflow the library's recursive parser.
  cases.push_back({"a hundred thousand levels", nestedBinary(100000)});
  {
    // 34 arrays, each holding the next twice: 475 bytes asking for 2^34 nodes.
    BinaryList l;
    // Object 0 is visited once, object 1 twice, object 2 four times, and so on. No reference
    // points back, so a search for cycles alone would not refuse this list.
    for (uint64_t i = 0; i < 34; ++i) l.add(BinaryList::array({i + 1, i + 1}));
    l.add(BinaryList::integer(1));
    cases.push_back({"shared containers expanding past the list's size", l.bytes()});
  }
  {
    BinaryList l;
    // Both references are within the table, so the loop shows only when they are followed.
    l.add(BinaryList::array({1}));
    l.add(BinaryList::array({0}));
    cases.push_back({"a cycle", l.bytes()});
  }
  {
    BinaryList l;
    // Two objects are added, numbered 0 and 1, so reference 5 and top object 2 both have no entry
    // in the table. The third case moves object 0 to the last three bytes of the list.
    l.add(BinaryList::array({1, 5}));
    l.add(BinaryList::integer(1));
    cases.push_back({"a reference past the offset table", l.bytes()});
    cases.push_back({"the top object past the offset table", l.bytes(2)});
    cases.push_back({"an offset into the trailer", l.bytes(0, static_cast<uint32_t>(l.bytes().size() - 3))});
  }
  {
    BinaryList l;
    // The marker promises 1000 references, or 2000 bytes, while a single one is there. The string
    // below likewise promises 2000 bytes and brings none.
    l.add(BinaryList::container(0xA, {1}, 1000));
    l.add(BinaryList::integer(1));
    cases.push_back({"an array longer than the list", l.bytes()});
    BinaryList s;
    s.add(BinaryList::container(0x6, {}, 1000));
    cases.push_back({"a UTF-16 string longer than the list", s.bytes()});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(PropertyList::fromBytes(std::span<const uint8_t>(c.bytes)));
  }
}

TEST(PropertyListTest, ListsNearTheChecksLimitsStillRead) {
  // Together with the cases one level deeper, this fixes the limit as inclusive: exactly kMaxDepth
  // arrays are read, in binary and in XML.
  EXPECT_EQ(PropertyList::fromBytes(std::span<const uint8_t>(nestedBinary(PropertyList::kMaxDepth))),
            std::optional<Value>(nestedValue(PropertyList::kMaxDepth)));
  EXPECT_EQ(PropertyList::fromBytes(nestedXml(PropertyList::kMaxDepth)),
            std::optional<Value>(nestedValue(PropertyList::kMaxDepth)));

  // Writers share equal leaves: two hundred entries naming one string object.
  std::vector<uint64_t> keys, values;
  Dictionary want;
  // The dictionary is object 0, the shared string object 1 and the keys are objects 2 to 201,
  // which the order of the add calls below must follow. This sharing has to be accepted, unlike
  // the doubling arrays that are refused.
  for (uint64_t i = 0; i < 200; ++i) {
    keys.push_back(2 + i);
    values.push_back(1);
    want.set("k" + std::to_string(i), "中文");
  }
  BinaryList shared;
  shared.add(BinaryList::dictionary(keys, values));
  shared.add(BinaryList::utf16({0x4E2D, 0x6587}));
  for (int i = 0; i < 200; ++i) shared.add(BinaryList::ascii("k" + std::to_string(i)));
  EXPECT_EQ(PropertyList::fromBytes(std::span<const uint8_t>(shared.bytes())), std::optional<Value>(want));
}

TEST(PropertyListTest, XmlNestingIsCheckedAsTheLibraryReadsTheMarkup) {
  const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  // A `want` of nullopt means that the list must be refused.
  struct Case {
    const char* why;
    std::string xml;
    std::optional<Value> want;
  };
  // In the row with hidden closing tags, counting them as real would make the nesting look
  // shallower than it is. Its self-closing array and the tags with a space before the bracket must
  // count normally. In the last row the entity's quoted value contains the characters that end a
  // subset, so a scan blind to quotes would stop too early.
  const Case kCases[] = {
      {"one level deeper than allowed", nestedXml(PropertyList::kMaxDepth + 1), std::nullopt},
      // Deep enough to overflow the library's recursive free.
      {"three hundred thousand levels", nestedXml(300000), std::nullopt},
      {"closing tags hidden in a comment, a processing instruction and CDATA",
       head + "<array><!-- </array></array> --><?pi </array> ?><string><![CDATA[</string></array>]]></string>"
              "<array/><array ></array ></array></plist>",
       Value(Array{"</string></array>", Array{}, Array{}})},
      {"a document type without an internal subset",
       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">" + head + "<true/></plist>", Value(true)},
      {"a document type with an internal subset",
       "<!DOCTYPE plist [ <!ENTITY a \"]>\"> ]>" + head + "<true/></plist>", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(PropertyList::fromBytes(c.xml), c.want);
  }
}

TEST(PropertyListTest, NonPlistValueFailsAndKeepsTheOldFile) {
  testsupport::TempFolder dir;
  std::string path = dir.file("list.plist");
  Value old = Dictionary{{"kept", 1}};
  ASSERT_TRUE(PropertyList::writeXml(old, path));

  struct Case { const char* why; Value value; };
  // The length 3 is given because a string built from a bare pointer would end at the NUL. 1e12
  // seconds is more than 31,000 years after 1970.
  const Case kCases[] = {
      {"null root", Value()},
      {"null in array", Array{1, Value()}},
      {"null deep in dictionary", Dictionary{{"a", Dictionary{{"b", Value()}}}}},
      {"NUL inside a string", Value(std::string("a\0b", 3))},
      {"invalid UTF-8", Value(std::string("\xFF"))},
      {"date out of range", Date{1e12}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The predicate and both encoders must agree on each value, and the earlier file must still
    // read as it was after the failed write.
    EXPECT_FALSE(PropertyList::isPropertyListValue(c.value));
    EXPECT_FALSE(PropertyList::writeXml(c.value, path));
    EXPECT_FALSE(PropertyList::toBinary(c.value).has_value());
    EXPECT_EQ(PropertyList::fromFile(path), std::optional<Value>(old));
  }
  // No temporary file is left behind.
  size_t files = 0;
  // Each regular file adds one, so the expected total is list.plist alone.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(PropertyListTest, WriteReplacesAtomicallyWithPrivateMode) {
  testsupport::TempFolder dir;
  std::string path = dir.file("out.plist");
  ASSERT_TRUE(PropertyList::writeXml(Dictionary{{"v", 1}}, path));
  ASSERT_TRUE(PropertyList::writeXml(Dictionary{{"v", 2}}, path));
  EXPECT_EQ((*PropertyList::dictionaryFromFile(path))["v"].intValue(), 2);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits. 0600 lets the owner read and write and gives nobody else
  // access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The writer does not create a missing folder; it fails.
  EXPECT_FALSE(PropertyList::writeXml(Dictionary{{"v", 3}}, dir.file("missing/out.plist")));
  std::string binPath = dir.file("out.bin");
  ASSERT_TRUE(PropertyList::writeBinary(Array{"x"}, binPath));
  EXPECT_EQ(PropertyList::arrayFromFile(binPath), std::optional<Array>(Array{"x"}));
}

}  // namespace
}  // namespace platform
