#include "platform/core/PropertyList.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/FileUtil.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

// One value of every kind, nested, with keys out of alphabetical order.
Value everyKind(double dateSeconds) {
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
  EXPECT_EQ(back->asDictionary()->keys(), v.asDictionary()->keys());
  const Dictionary& d = *back->asDictionary();
  ASSERT_TRUE(d["big"].isInteger());
  EXPECT_EQ(*d["big"].asInteger(), int64_t{9007199254740993});
  EXPECT_TRUE(d["real"].isReal());
}

TEST(PropertyListTest, BinaryRoundTripKeepsEveryKindAndFractionalDates) {
  for (double when : {1700000000.25, 978307200.0, 900000000.5}) {
    SCOPED_TRACE(when);
    Value v = everyKind(when);
    auto bin = PropertyList::toBinary(v);
    ASSERT_TRUE(bin);
    ASSERT_GE(bin->size(), 8u);
    EXPECT_EQ(std::string(bin->begin(), bin->begin() + 6), "bplist");
    auto back = PropertyList::fromBytes(std::span<const uint8_t>(*bin));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
  }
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
  auto d = PropertyList::dictionaryFromBytes(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(xml), std::strlen(xml)));
  ASSERT_TRUE(d);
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
  struct Case { const char* why; std::optional<std::string> contents; bool anyRoot; bool dictRoot; bool arrayRoot; };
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
    std::filesystem::remove(path);
    if (c.contents) dir.write("case.plist", *c.contents);
    EXPECT_EQ(PropertyList::fromFile(path).has_value(), c.anyRoot);
    EXPECT_EQ(PropertyList::dictionaryFromFile(path).has_value(), c.dictRoot);
    EXPECT_EQ(PropertyList::arrayFromFile(path).has_value(), c.arrayRoot);
  }
  EXPECT_FALSE(PropertyList::fromFile(dir.path()).has_value());  // a folder
}

TEST(PropertyListTest, NonPlistValueFailsAndKeepsTheOldFile) {
  testsupport::TempFolder dir;
  std::string path = dir.file("list.plist");
  Value old = Dictionary{{"kept", 1}};
  ASSERT_TRUE(PropertyList::writeXml(old, path));

  struct Case { const char* why; Value value; };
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
    EXPECT_FALSE(PropertyList::isPropertyListValue(c.value));
    EXPECT_FALSE(PropertyList::writeXml(c.value, path));
    EXPECT_FALSE(PropertyList::toBinary(c.value).has_value());
    EXPECT_EQ(PropertyList::fromFile(path), std::optional<Value>(old));
  }
  // No temporary file is left behind.
  size_t files = 0;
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
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(PropertyList::writeXml(Dictionary{{"v", 3}}, dir.file("missing/out.plist")));
  std::string binPath = dir.file("out.bin");
  ASSERT_TRUE(PropertyList::writeBinary(Array{"x"}, binPath));
  EXPECT_EQ(PropertyList::arrayFromFile(binPath), std::optional<Array>(Array{"x"}));
}

}  // namespace
}  // namespace platform
