/*
 * Tests how a binary answer record becomes named fields, and how those fields come back as typed
 * values, JSON text, chunks of JSON and a property list. Helpers build records byte by byte and
 * hand them to setActionAns2013; two models give expected results, referenceTable for the fields
 * and libraryText for the JSON. Fixed cases pin down single rules, and seeded random rounds
 * compare the readers and writers on mixed input. The last tests replace process-wide providers, a
 * registry hook, the main bundle and the secret store, so the order of installing, using and
 * removing them matters.
 */
#include "Kestrum/qmxSocket/qmxNewMSParse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Kestrum/base/qmxKeyChain.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxNewReqno.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxRequestSink.h"
#include "Kestrum/qmxSocket/qmxTokenSink.h"
#include "platform/core/AppFolders.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/security/MemorySecretStore.h"
#include "platform/ui/Environment.h"
#include "tests/support/FileMode.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/TempFolder.h"

using platform::Data;
using platform::Dictionary;
using platform::Value;
using testing::ElementsAre;

namespace {

struct Pair {
  std::string name;
  std::string value;
};

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// The cast keeps the low 16 bits, so names, keys and blocks given to the helpers must be shorter
// than 65536 bytes for their written lengths to be true.
void putShort(Data& out, size_t v) {
  out.resize(out.size() + 2);
  qmxPutLE16(out.data() + out.size() - 2, static_cast<uint16_t>(v));
}

void putLong(Data& out, size_t v) {
  out.resize(out.size() + 4);
  qmxPutLE32(out.data() + out.size() - 4, static_cast<uint32_t>(v));
}

// Lays a pair out as a 2-byte name length, the name, a 4-byte value length and the value, with the
// lengths in little-endian order. The pair OK and 1 becomes 02 00 4F 4B 01 00 00 00 31, nine
// bytes.
Data pairBytes(const std::vector<Pair>& pairs) {
  Data out;
  for (const Pair& p : pairs) {
    putShort(out, p.name.size());
    out.insert(out.end(), p.name.begin(), p.name.end());
    putLong(out, p.value.size());
    out.insert(out.end(), p.value.begin(), p.value.end());
  }
  return out;
}

// An answer record: action, 2 unread bytes, key, pass-through block, plain length, body.
Data record(uint16_t action, std::string_view key, const std::vector<Pair>& pairs, std::string_view block = "") {
  Data out;
  putShort(out, action);
  putShort(out, 0);
  putShort(out, key.size());
  out.insert(out.end(), key.begin(), key.end());
  putShort(out, block.size());
  out.insert(out.end(), block.begin(), block.end());
  // The plain length is written as 0 even when pairs follow, and the tests still expect those
  // pairs. The reader therefore has to take the extent of the body from the end of the record.
  putLong(out, 0);
  const Data body = pairBytes(pairs);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::shared_ptr<qmxNewMSParse> parsed(const Data& bytes) {
  auto parse = std::make_shared<qmxNewMSParse>();
  parse->setActionAns2013(bytes);
  return parse;
}

// Field names and texts in table order.
std::vector<std::pair<std::string, std::string>> fields(const qmxNewMSParse& parse) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, value] : parse.dictvalue()) {
    const Data* data = value.asData();
    // Values held as bytes are taken unchanged. Others, such as the ACTION text made from the
    // header's number, go through description().
    out.emplace_back(key, data ? std::string(data->begin(), data->end()) : value.description());
  }
  return out;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(qmxNewMSParseTest, ReadsTheHeaderExampleOfTheRecordFormat) {
  // The action bytes 31 4F are 0x4F31 = 20273. With the key "abc" the body starts at byte 12 + 3 =
  // 15, and the pair's nine bytes bring the record to 24. The second check ties record() to this
  // layout, which the other tests build upon.
  const Data example{0x31, 0x4F, 0x00, 0x00, 0x03, 0x00, 0x61, 0x62, 0x63, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x02, 0x00, 0x4F, 0x4B, 0x01, 0x00, 0x00, 0x00, 0x31};
  EXPECT_EQ(fields(*parsed(example)), (Fields{{"ACTION", "20273"}, {"REQNO", "abc"}, {"OK", "1"}}));
  EXPECT_EQ(record(20273, "abc", {{"OK", "1"}}), example);
}

TEST(qmxNewMSParseTest, HeaderFieldsAndTheirLimits) {
  struct Case {
    const char* why;
    Data in;
    Fields want;
  };
  Data keyBeyondEnd = record(7, "abc", {});
  keyBeyondEnd.resize(7);  // R says 3 but one key byte is there
  Data blockBeyondEnd = record(7, "k", {{"A", "1"}});
  // With a one-byte key at offset 6, the block length stands at offset 7. Setting it to 0xFFFF
  // puts the computed start of the body far past the end, so the pair A is not reached although
  // its bytes are still there.
  qmxPutLE16(blockBeyondEnd.data() + 7, 0xFFFF);
  const Case cases[] = {
      {"five bytes are no answer", Data(5, 0), {}},
      {"nothing at all", Data(), {}},
      {"six bytes give the action alone", Data{0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, {{"ACTION", "2"}}},
      {"action and key without a body", record(20401, "k=1", {}), {{"ACTION", "20401"}, {"REQNO", "k=1"}}},
      {"the pass-through block is skipped", record(5, "", {{"A", "1"}}, "blk"), {{"ACTION", "5"}, {"A", "1"}}},
      {"an action above 32767 stays unsigned", record(0xFFFF, "", {}), {{"ACTION", "65535"}}},
      {"a key reaching past the end is not read", keyBeyondEnd, {{"ACTION", "7"}}},
      {"a block reaching past the end hides the body", blockBeyondEnd, {{"ACTION", "7"}, {"REQNO", "k"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(fields(*parsed(c.in)), c.want);
  }
}

// A record handed over (the channel keeps the socket's record) reads as a copied one, in
// the same storage; a refill drops it for the next.
TEST(qmxNewMSParseTest, AKeptRecordReadsLikeACopiedOne) {
  const Data records[] = {
      record(20401, "k=1", {{"ErrorNo", "0"}, {"Grid0", "a|b|\r\nc|d|\r\n"}, {"HsString", "x=1\r\ny=2"}}),
      record(65535, "", {{"a", "1"}}, "blk"),
      Data{0x02, 0x00, 0x00, 0x00, 0x00, 0x00},
      Data(5, 0),
  };
  for (const Data& r : records) {
    SCOPED_TRACE(r.size());
    const auto copied = parsed(r);
    Data handed = r;
    // Moving a vector hands over its buffer, so this address still marks the record after the move
    // below. A reader that copied the record would give a key outside the range checked further
    // down.
    const uint8_t* storage = handed.data();
    qmxNewMSParse kept;
    kept.setActionAns2013(bytes("stale"));
    kept.setActionAns2013(std::move(handed));
    EXPECT_EQ(kept.GetJsonText(), copied->GetJsonText());
    EXPECT_EQ(kept.GetTextByName("Action"), copied->GetTextByName("Action"));
    // Three of the four records carry no key, so there is no address to check for them.
    if (const auto key = kept.GetTextByName("Reqno"); key && !key->empty()) {
      const auto* at = reinterpret_cast<const uint8_t*>(key->data());
      EXPECT_TRUE(at >= storage && at < storage + r.size()) << "the key is read where the record lies";
    }
    EXPECT_EQ(fields(kept), fields(*copied));
  }
}

TEST(qmxNewMSParseTest, BodyPairsAreUpperCasedAndCannotReplaceTheHeader) {
  // ErrorNo and errorNO meet in ERRORNO: the later value wins and the field keeps the place of the
  // first. The pairs named action and Reqno give way to the header, an empty name and one that is
  // not UTF-8 are dropped, and an empty value is kept.
  auto parse = parsed(record(20401, "key",
                             {{"ErrorNo", "-1"},
                              {"action", "99"},
                              {"Reqno", "other"},
                              {"errorNO", "0"},
                              {"", "nameless"},
                              {"\xff\xfe", "not UTF-8"},
                              {"msg", ""}}));
  EXPECT_EQ(fields(*parse), (Fields{{"ACTION", "20401"}, {"REQNO", "key"}, {"ERRORNO", "0"}, {"MSG", ""}}));
}

TEST(qmxNewMSParseTest, ABodyCutInsideAPairKeepsThePairsBeforeIt) {
  const Data whole = record(1, "", {{"AA", "one"}, {"BB", "two"}});
  // With no key and no block the fixed parts take 2 + 2 + 2 + 2 + 4 = 12 bytes. The first pair
  // adds 2 + 2 + 4 + 3 = 11 and is complete at size 23; the second is complete at 34, the whole
  // record.
  const size_t header = 12;
  const size_t firstPairEnd = header + 2 + 2 + 4 + 3;
  for (size_t size = header; size <= whole.size(); ++size) {
    SCOPED_TRACE(size);
    Data cut(whole.begin(), whole.begin() + static_cast<long>(size));
    Fields want{{"ACTION", "1"}};
    if (size >= firstPairEnd) want.emplace_back("AA", "one");
    if (size == whole.size()) want.emplace_back("BB", "two");
    EXPECT_EQ(fields(*parsed(cut)), want);
  }
}

TEST(qmxNewMSParseTest, HsStringLinesBecomeFieldsWhateverTheLineBreaks) {
  using namespace std::string_literals;
  // These texts must all give the same two fields. Blank lines, a line without '=' and a line with
  // nothing before it are skipped, the zero byte ends the text so that C is not read, and a name
  // that is not UTF-8 costs just its own line. The s suffix keeps the bytes after the zero, which
  // a plain literal would lose on conversion.
  const std::string texts[] = {
      "A=1\nB=2"s,
      "A=1\r\nB=2\r\n"s,
      "\n\nA=1\r\r\n\nB=2\n\n"s,
      "A=1\rnoequals\r=skipped\rB=2"s,
      "A=1\nB=2\0C=after the zero byte"s,
      "A=1\n\xff=bad name\nB=2"s,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    auto parse = parsed(record(3, "", {{"hsString", text}}));
    EXPECT_EQ(fields(*parse), (Fields{{"ACTION", "3"}, {"A", "1"}, {"B", "2"}}));
  }
}

TEST(qmxNewMSParseTest, HsStringLinesReplaceBodyFieldsAndKeepEqualsInValues) {
  // The body leaves MSG as "second", then the HsString line replaces it with "third". A line is
  // split at its first '=', so URL keeps "a=b&c=d". The HSSTRING field itself is gone afterwards,
  // hence the empty text.
  auto parse = parsed(record(3, "", {{"Msg", "first"}, {"MSG", "second"}, {"HSSTRING", "msg=third\nurl=a=b&c=d"}}));
  EXPECT_EQ(fields(*parse), (Fields{{"ACTION", "3"}, {"MSG", "third"}, {"URL", "a=b&c=d"}}));
  EXPECT_EQ(parse->GetByName("hsstring"), "");
}

TEST(qmxNewMSParseTest, AnHsStringLineThatNamesHsStringDoesNotCutTheRestShort) {
  // The middle line writes a field with the very name the lines are read from. The reader must go
  // on with the text it started with, or Msg would be lost, and the name is still removed at the
  // end.
  auto parse = parsed(record(3, "", {{"HsString", "T=one\rHSSTRING=-1\nMsg=x"}}));
  EXPECT_EQ(fields(*parse), (Fields{{"ACTION", "3"}, {"T", "one"}, {"MSG", "x"}}));
}

TEST(qmxNewMSParseTest, GettersGiveTheirDefaultsForMissingFields) {
  struct Situation {
    const char* why;
    std::shared_ptr<qmxNewMSParse> parse;
    const char* name;
  };
  const Situation situations[] = {
      {"an answer without fields", std::make_shared<qmxNewMSParse>(), "ErrorNo"},
      {"an empty name", parsed(record(2, "", {{"X", "1"}})), ""},
      {"an absent field", parsed(record(2, "", {{"X", "1"}})), "ErrorNo"},
  };
  for (const Situation& s : situations) {
    SCOPED_TRACE(s.why);
    const qmxNewMSParse& p = *s.parse;
    EXPECT_EQ(p.GetNSData(s.name), std::nullopt);
    EXPECT_EQ(p.GetByName(s.name), "");
    EXPECT_EQ(p.GetByNameGBK(s.name), "");
    EXPECT_EQ(p.GetByNameUnicode(s.name), "");
    EXPECT_EQ(p.GetValueData(s.name), std::nullopt);
    EXPECT_EQ(p.GetNSDataBase64(s.name), std::nullopt);
    EXPECT_EQ(p.GetIntByName(s.name), -1);
    EXPECT_TRUE(p.GetArrayByName(s.name).empty());
  }
  const qmxNewMSParse empty;
  EXPECT_EQ(empty.GetReqno(), -1);
  EXPECT_EQ(empty.GetToken(), "");
  // GetErrorNo has a default of its own: without fields it gives 0, where GetIntByName("ErrorNo")
  // gives -1 above. Code that must tell "no error" from "no field" cannot use GetErrorNo for it.
  EXPECT_EQ(empty.GetErrorNo(), 0);
  EXPECT_EQ(empty.GetErrorMessage(), "");
  EXPECT_EQ(empty.GetAction(), 0);
  EXPECT_EQ(empty.GetJsonData(), std::nullopt);
  EXPECT_EQ(empty.GetJsonText(), std::nullopt);
}

TEST(qmxNewMSParseTest, GettersReadFieldsInAnyLetterCase) {
  // The key is text made from the requester's number 4096 and the request number 7; GetReqno takes
  // the 7 back out of it.
  const std::string key = qmxNewReqno::key(4096, 7);
  auto parse = parsed(record(100, key,
                             {{"ErrorNo", " -202008x"},
                              {"ErrorMessage", "密码错误"},
                              {"Token", "t0k"},
                              {"Empty", ""},
                              {"Bad", "\xc3\x28"},
                              {"Latin", "caf\xe9"},
                              {"B64", "aGVsbG8="},
                              {"Num", "12abc"}}));
  EXPECT_EQ(parse->GetByName("errorno"), " -202008x");
  // Reading a number skips the leading space, takes the sign and the digits and stops at the first
  // other character, so " -202008x" gives -202008 and "12abc" gives 12.
  EXPECT_EQ(parse->GetErrorNo(), -202008);
  EXPECT_EQ(parse->GetIntByName("NUM"), 12);
  EXPECT_EQ(parse->GetErrorMessage(), "密码错误");
  EXPECT_EQ(parse->GetToken(), "t0k");
  EXPECT_EQ(parse->GetReqno(), 7);
  EXPECT_EQ(parse->GetAction(), 100);
  // The action is compared as a number, so the leading zero in "0100" makes no difference.
  EXPECT_TRUE(parse->IsAction("0100"));
  EXPECT_FALSE(parse->IsAction("101"));
  EXPECT_TRUE(parse->IsAllJyLogin());
  EXPECT_EQ(parse->GetNSDataBase64("b64"), bytes("hello"));
  EXPECT_EQ(parse->GetValueData("b64"), "aGVsbG8=");

  // A field of zero length is present as bytes but has no text worth reading.
  EXPECT_EQ(parse->GetNSData("empty"), Data());
  EXPECT_EQ(parse->GetByName("empty"), "");
  EXPECT_EQ(parse->GetValueData("empty"), std::nullopt);
  EXPECT_EQ(parse->GetIntByName("empty"), -1);

  // Bytes that are not UTF-8 have no text (and so no number); non-ASCII has no ASCII text.
  EXPECT_EQ(parse->GetByName("bad"), std::nullopt);
  EXPECT_EQ(parse->GetIntByName("bad"), -1);
  EXPECT_EQ(parse->GetValueData("latin"), std::nullopt);
  EXPECT_EQ(parse->GetNSData("bad"), bytes("\xc3\x28"));

  // Together with the 100 above, these show that login actions are not one unbroken range: 100 and
  // 104 count, 101 between them does not.
  EXPECT_FALSE(parsed(record(101, "", {}))->IsAllJyLogin());
  EXPECT_TRUE(parsed(record(104, "", {}))->IsAllJyLogin());
}

TEST(qmxNewMSParseTest, ArraysSplitRowsAtCrLfAndCellsAtBars) {
  struct Case {
    const char* why;
    std::string text;
    std::vector<std::vector<std::string>> want;
  };
  // Cells and rows treat emptiness differently: "a||b" keeps its middle cell, while rows with
  // nothing in them are dropped. A bar closes a cell, so "a|b|" has two cells and "|" has one
  // empty cell. The JSON view keeps inner empty rows, so the two views of one grid can differ in
  // their number of rows.
  const Case cases[] = {
      {"a trailing bar adds no cell", "a|b|\r\nc", {{"a", "b"}, {"c"}}},
      {"inner empty cells stay", "a||b", {{"a", "", "b"}}},
      {"empty rows are skipped", "\r\n\r\nx|\r\n\r\n", {{"x"}}},
      {"a lone LF does not split rows", "a\nb|c", {{"a\nb", "c"}}},
      {"a bar alone is one empty cell", "|", {{""}}},
      {"an empty text gives no rows", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(parsed(record(1, "", {{"Grid1", c.text}}))->GetArrayByName("grid1"), c.want);
  }
}

TEST(qmxNewMSParseTest, JsonTextOfASmallAnswer) {
  // The title literal is split after \x01 because a hex escape takes in the hex digits that follow
  // it, and b is one.
  auto parse = parsed(record(2, "k",
                             {{"ErrorNo", "0"},
                              {"Title", "a\x01"
                                        "b\tc"},
                              {"Name", "x\x01y"},
                              {"GRID", "x|y\x02z\r\n\r\nq\r\n"},
                              {"GridX", "ignored"},
                              {"Grid3", " \r\n "},
                              {"GRID5", "\"quoted\""},
                              {"Raw", "\xff"}}));
  // TITLE loses its \x01 and tab, while NAME keeps its \x01 as an escape. GRID comes out as GRID0
  // with the \x02 inside a cell turned into a line break, the inner empty row kept and the last
  // break trimmed. GridX has no digit after GRID, Grid3 trims to nothing and Raw is not UTF-8, so
  // these three do not appear.
  EXPECT_EQ(parse->GetJsonText(),
            R"({"ACTION":"2","REQNO":"k","ERRORNO":"0","TITLE":"abc","NAME":"x\u0001y",)"
            R"("GRID0":["x|y\r\nz","","q"],"GRID5":["\"quoted\""]})");
}

TEST(qmxNewMSParseTest, JsonGridZeroWinsOverGridAndEveryGridIsTrimmed) {
  auto both = parsed(record(2, "", {{"GRID", "old"}, {"GRID0", "new"}}));
  // GRID is written under the name GRID0, so the two cannot both appear. When GRID0 has text, GRID
  // is dropped instead of being written as a plain field.
  EXPECT_EQ(both->GetJsonData(), (Dictionary{{"ACTION", "2"}, {"GRID0", platform::Array{"new"}}}));

  auto emptyZero = parsed(record(2, "", {{"GRID0", ""}, {"GRID", "\r\nfallback\r\n"}}));
  EXPECT_EQ(emptyZero->GetJsonText(), R"({"ACTION":"2","GRID0":["fallback"]})");
  // Only an empty "GRID0" gives way to "GRID"; one of blanks is trimmed to nothing and skipped.
  auto blankZero = parsed(record(2, "", {{"GRID0", "  "}, {"GRID", "fallback"}}));
  EXPECT_EQ(blankZero->GetJsonText(), R"({"ACTION":"2"})");

  // One digit is the limit: GRID9 is a grid, but GRID10 is written neither as a grid nor as a
  // plain field. The \x03 inside a cell becomes a line break, as \x02 does above.
  auto nine = parsed(record(2, "", {{"GRID9", "r1|\x03|\r\nr2"}, {"GRID10", "ignored"}}));
  EXPECT_EQ(nine->GetJsonText(), R"({"ACTION":"2","GRID9":["r1|\r\n|","r2"]})");
}

// The page's text as the JSON library writes the dictionary view: what the one-pass writer
// must give byte for byte.
std::optional<std::string> libraryText(const qmxNewMSParse& parse) {
  const auto json = parse.GetJsonData();
  if (!json) return std::nullopt;
  // ordered_json keeps the keys in the order they are set. Plain json would sort them by name, and
  // the comparison byte for byte would fail.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : *json) {
    if (const platform::Array* rows = value.asArray()) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const Value& row : *rows) list.push_back(row.stringOrEmpty());
      object[key] = std::move(list);
    } else {
      object[key] = value.stringOrEmpty();
    }
  }
  // -1 asks for text without line breaks or indents, and false leaves non-ASCII characters as
  // UTF-8. The replace handler keeps dump from throwing on bytes that are not UTF-8.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The text of the answer's stream (qmxAnswerJsonStream), made in chunks of `chunkBytes`, each
// checked for its length; nothing where the stream gives nothing.
std::optional<std::string> streamedText(const std::shared_ptr<const qmxNewMSParse>& answer, size_t chunkBytes,
                                        size_t maxBytes = SIZE_MAX) {
  std::optional<qmxAnswerJsonStream> stream = qmxAnswerJsonStream::of(answer, maxBytes);
  if (!stream) return std::nullopt;
  const size_t size = stream->size();
  std::string text;
  Data chunk;
  while (!stream->done()) {
    chunk.clear();
    const size_t remaining = stream->remaining();
    stream->nextChunk(chunk, chunkBytes);
    EXPECT_GE(chunk.size(), 1u) << "a chunk while some remain";
    EXPECT_LE(chunk.size(), std::max<size_t>(chunkBytes, 6));
    // When the request covers what remains, the stream may not stop early: with 40 bytes left, a
    // request for 100 must give the 40.
    if (chunkBytes >= remaining) {
      EXPECT_EQ(chunk.size(), remaining) << "the rest in one chunk";
    }
    // EXPECT lets the test run on after a failure, so an empty chunk has to leave the loop here,
    // or a stream that makes no progress would hang the test.
    if (chunk.empty()) break;
    text.append(chunk.begin(), chunk.end());
  }
  EXPECT_EQ(text.size(), size) << "the length told before the first chunk";
  return text;
}

std::string allControls() {
  std::string out;
  // The characters are added one at a time because a literal would end at the zero byte. The
  // result is 32 controls and four more characters, 36 bytes. The slash and DEL are among them as
  // characters the library writes without an escape.
  for (int c = 0; c < 0x20; ++c) out += static_cast<char>(c);
  return out + "\"\\/\x7f";
}

TEST(qmxNewMSParseTest, JsonTextIsTheLibrarysTextOfTheDictionaryView) {
  struct Case {
    const char* why;
    std::vector<Pair> pairs;
  };
  const std::string specials = allControls();
  // Every special byte at every offset of an 8-byte word, and around multi-byte text.
  std::string shifted;
  for (int shift = 0; shift < 9; ++shift) shifted += std::string(static_cast<size_t>(shift), 'a') + specials + "\xe4\xb8\xad";
  // Some cases sit right at the edges of valid UTF-8. ED 9F BF is the last character before the
  // surrogates and EE 80 80 the first after them, so both fields stay. E0 9F BF is an overlong
  // form, ED BF BF a surrogate and F4 90 80 80 lies above U+10FFFF, so the fields holding them
  // drop out.
  const Case cases[] = {
      {"controls, quotes, backslash, DEL", {{"Text", specials}, {"Name", "x"}}},
      {"specials at every word offset", {{"Long", shifted}}},
      {"cleaned fields drop the in-cell separators", {{"Title", specials}, {"BankMoney", "1\x02" "2"}, {"accountlist", "\t"}}},
      {"multi-byte text, 2 to 4 bytes", {{"Name", "\xc2\xa9 \xe6\xbc\x94\xe7\xa4\xba \xf0\x9f\x98\x80 end of a long text"}}},
      {"three-byte sequences at the edges of the valid ones",
       {{"Lowest", "\xe0\xa0\x80"}, {"BelowSurrogates", "\xed\x9f\xbf"}, {"AboveSurrogates", "\xee\x80\x80"},
        {"Highest", "\xef\xbf\xbf"}, {"Overlong", "\xe0\x9f\xbf"}, {"Surrogate", "\xed\xbf\xbf"},
        {"BadSecond", "\xe6\x3c\x94"}, {"BadThird", "\xe6\xbc\xc4"}, {"Cut", "\xe6\xbc"}}},
      {"values that are not UTF-8 are left out",
       {{"Over", "\xc0\xaf"}, {"Surrogate", "\xed\xa0\x80"}, {"Cut", "abcdefgh\xe4\xb8"}, {"High", "\xf4\x90\x80\x80"},
        {"Ok", "fine"}, {"Stray", "12345678\x80"}}},
      {"every field left out", {{"Bad", "\xff"}}},
      {"grids trimmed of Unicode spaces at both ends",
       {{"Grid0", "\xe3\x80\x80 \xc2\xa0r1|\x01|\r\nr2\xe2\x80\xa8\t\r\n"}, {"GRID1", "\xe2\x80\x83"}, {"Grid2", "\xe3\x80\x80x\xe3\x80\x80"}}},
      {"empty rows stay", {{"GRID3", "a\r\n\r\n\r\nb"}, {"GRID4", "a\rb\nc"}}},
      {"a GRID0 that is not UTF-8 gives way to GRID", {{"GRID0", "\xff rows"}, {"GRID", "x\r\ny"}}},
      {"a GRID0 that is not a text gives way to GRID", {{"GRID", "fallback"}}},
      {"a grid that is not UTF-8 is left out", {{"GRID2", "ok\r\n\xfe"}, {"GRID7", "seven"}}},
      {"quotes and controls inside grid rows", {{"GRID1", specials + "\r\n" + specials}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The reference from an answer of its own: asking for the dictionary view makes the table,
    // and the text must also come from the fields as they were read.
    const Data bytes = record(7, "key\"1", c.pairs);
    const auto parse = parsed(bytes);
    const auto want = libraryText(*parsed(bytes));
    ASSERT_TRUE(want.has_value());
    EXPECT_EQ(parse->GetJsonText(), want);
    const auto json = parse->GetJsonBytes();
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(std::string(json->begin(), json->end()), *want);
  }
}

// Random answers: names from a small set (grids, the cleaned fields, names in any case and
// repeated ones), values mixing plain text, escapes, cell separators, line breaks, spaces and
// multi-byte text with broken sequences; long values make the writer grow its buffer.
TEST(qmxNewMSParseTest, JsonTextOfRandomAnswersIsTheLibrarysText) {
  // The fixed seed gives the same sequence on each run, so the round number in a failure leads
  // back to the same answer.
  std::mt19937 rng(151226);
  // Every fourth round also takes names in lower or mixed case, which the writer leaves to
  // the dictionary view.
  const std::vector<std::string> names = {"NAME",   "TITLE", "BANKMONEY", "ACCOUNTLIST", "GRID",    "GRID0",
                                          "GRID1",  "GRID9", "GRID10",    "GRIDX",       "ERRORNO", "\xe5\x90\x8d",
                                          "Q\"UOTE", "A\\B",  "bankmoney", "Grid1",       "Title"};
  // The last three names are the ones with lower-case letters, and the other rounds draw from the
  // 14 before them. A new upper-case name has to go in front of those three, or the rounds meant
  // for upper-case names will take in others.
  const size_t upperNames = names.size() - 3;
  // The zero byte is built by its length, since the literal "\0" would turn into an empty string.
  // The pieces "\xff" and "\xe4\xb8" break the UTF-8 of a value, which then has to drop out of the
  // text; the second is the start of a three-byte character.
  const std::vector<std::string> pieces = {"abc",    "12.34", " ",     "\t",   "\r\n", "\r",           "\n",
                                           "|",      "\x01",  "\x09",  "\x1f", "\"",    "\\",           "\x7f",
                                           "\xe6\xbc\x94", "\xc2\xa0", "\xe3\x80\x80", "\xf0\x9f\x98\x80", "\xff", "\xe4\xb8", std::string(1, '\0')};
  for (int round = 0; round < 400; ++round) {
    std::vector<Pair> pairs;
    const size_t fieldCount = rng() % 8;
    for (size_t f = 0; f < fieldCount; ++f) {
      std::string value;
      // About one value in four has 200 to 499 pieces and the others at most 11, so short and long
      // values meet in one answer.
      const size_t pieceCount = rng() % 4 == 0 ? 200 + rng() % 300 : rng() % 12;
      for (size_t k = 0; k < pieceCount; ++k) value += pieces[rng() % pieces.size()];
      pairs.push_back({names[rng() % (round % 4 == 0 ? names.size() : upperNames)], value});
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    const Data answer = record(static_cast<uint16_t>(rng()), "k", pairs);
    const auto parse = parsed(answer);
    const auto want = libraryText(*parsed(answer));
    ASSERT_EQ(parse->GetJsonText(), want);
    const auto bytes = parse->GetJsonBytes();
    ASSERT_EQ(bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt, want);
    // At the cap the text is whole, one byte under it there is none.
    ASSERT_EQ(parse->GetJsonText(want->size()), want);
    // Records built here are long enough to have an ACTION, so the text is not empty and size() -
    // 1 cannot wrap round to a huge cap.
    ASSERT_EQ(parse->GetJsonText(want->size() - 1), std::nullopt);
    // And the same made in chunks, the long values left to them.
    const size_t chunk = 1 + rng() % 40;
    ASSERT_EQ(streamedText(parse, chunk), want) << "chunks of " << chunk;
    ASSERT_EQ(streamedText(parse, chunk, want->size()), want);
    ASSERT_EQ(streamedText(parse, chunk, want->size() - 1), std::nullopt);
  }
}

// The table as the answer reader has always made it, field by field into a dictionary: what
// the reader that keeps its fields where they stand in the record must give in every respect.
Dictionary referenceTable(const Data& answer) {
  // This second reader copies each field out instead of leaving it in the record. A change to the
  // record rules must be made here as well, or the random rounds below will disagree.
  Dictionary table;
  if (answer.size() < kqmx2013KeyOffset) return table;
  const auto ascii = [](std::string text) {
    // Bytes outside a to z stay as they are, so a name with multi-byte characters remains valid
    // UTF-8. A locale-dependent conversion could change those bytes.
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  };
  table.set("ACTION", Value(std::to_string(qmxGetLE16(answer.data()))));
  const size_t keyLength = qmxGetLE16(answer.data() + kqmx2013KeyLengthOffset);
  // A key that would reach past the end is left out, and the body with it: blockAt then lies past
  // the end too, so the next condition fails as well.
  if (keyLength > 0 && kqmx2013KeyOffset + keyLength <= answer.size())
    table.set("REQNO", Value(Data(answer.begin() + kqmx2013KeyOffset, answer.begin() + kqmx2013KeyOffset + keyLength)));
  const size_t blockAt = kqmx2013KeyOffset + keyLength;
  if (blockAt + 2 <= answer.size()) {
    // The body follows the key, the block and the fixed parts. For a three-byte key and no block,
    // record() puts it at 3 + 0 + 12 = 15.
    const size_t bodyAt = keyLength + qmxGetLE16(answer.data() + blockAt) + kqmx2013FixedClearBytes;
    size_t at = bodyAt;
    // A large block length can put bodyAt past the end, so that is compared first; the unsigned
    // answer.size() - at would otherwise wrap to a huge number. Six bytes, a 2-byte and a 4-byte
    // length, are the least a pair can take.
    while (bodyAt <= answer.size() && answer.size() - at >= 6) {
      const size_t nameLength = qmxGetLE16(answer.data() + at);
      at += 2;
      if (answer.size() - at < nameLength) break;
      const std::string name(answer.begin() + at, answer.begin() + at + nameLength);
      at += nameLength;
      if (answer.size() - at < 4) break;
      const size_t valueLength = qmxGetLE32(answer.data() + at);
      at += 4;
      // The length is compared with what is left instead of being added to at, so even 0xFFFFFFFF
      // leads to no sum that could overflow. A pair that is cut short ends the reading, and the
      // pairs before it stay.
      if (answer.size() - at < valueLength) break;
      const Data value(answer.begin() + at, answer.begin() + at + valueLength);
      at += valueLength;
      // at has already moved past this pair, so one with an empty or invalid name is skipped and
      // the next is still read.
      if (name.empty() || !platform::isValidUtf8(name)) continue;
      const std::string key = ascii(name);
      if (key == "ACTION" || key == "REQNO") continue;
      table.set(key, Value(value));
    }
  }
  if (const Value* hs = table.find("HSSTRING")) {
    // The text is copied out first, because the loop changes the table that hs points into, and a
    // line may even set HSSTRING itself.
    std::string text = hs->asData() ? std::string(hs->asData()->begin(), hs->asData()->end()) : std::string();
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find('\0'));
    size_t start = 0;
    // When the last line has no break, end is the size of the text and start becomes one more,
    // which ends the loop. CR LF counts as two breaks with an empty line between them, and that
    // line is dropped below for want of an '='.
    while (start <= text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      const size_t equals = line.find('=');
      if (equals == std::string::npos || equals == 0 || !platform::isValidUtf8(line.substr(0, equals))) continue;
      // This sets whatever the line names, header fields included: "Action=9" replaces the ACTION
      // read from the header, which a body pair cannot do.
      table.set(ascii(line.substr(0, equals)), Value(bytes(line.substr(equals + 1))));
    }
    // Erasing after the loop also removes what a line such as "HsString=again" wrote under this
    // name.
    table.erase("HSSTRING");
  }
  return table;
}

// Random records: names in any case, repeated, naming the header's fields, not UTF-8 or
// empty, long; HsString texts whose lines name other fields, the header's and HsString
// itself; more fields than are looked up one by one; records cut anywhere.
TEST(qmxNewMSParseTest, FieldsReadInPlaceAreTheTableOfTheFieldByFieldReader) {
  std::mt19937 rng(20261215);
  std::vector<std::string> names = {"Name", "NAME", "name", "Action", "reqno", "HsString", "hsSTRING", "ErrorNo",
                                    "Grid0", "GRID", "Title", "\xe5\x90\x8d", "\xff", "", "Token",
                                    std::string(40, 'k'), "a=b"};
  // F0 to F23 let a large round hold many different fields; with the names above alone, the pairs
  // would mostly replace one another.
  for (int n = 0; n < 24; ++n) names.push_back("F" + std::to_string(n));
  const std::vector<std::string> lines = {"A=1", "name=2", "NAME=", "=x", "noequals", "HsString=again", "Action=9",
                                          "REQNO=k2", "\xff=bad", "k=with=equals", "grid0=r1|r2", "F3=f",
                                          "\xe5\x90\x8d=\xe6\xbc\x94"};
  const std::vector<std::string> breaks = {"\r\n", "\n", "\r", "\n\n", std::string(1, '\0')};
  const std::vector<std::string> probes = {"Name", "name", "ACTION", "Reqno", "HsString", "ErrorNo", "A", "K",
                                           "GRID0", "\xe5\x90\x8d", "F3", "F23", "Absent", std::string(40, 'K'),
                                           "Token", "Title"};
  // Lives across the rounds, so a field left over from an earlier fill would show up in the checks
  // that end a later round.
  qmxNewMSParse reused;
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::vector<Pair> pairs;
    const size_t count = rng() % 4 == 0 ? 16 + rng() % 30 : rng() % 10;
    for (size_t f = 0; f < count; ++f) {
      std::string value;
      const std::string& name = names[rng() % names.size()];
      // Fields named HsString in any case get texts made of lines. About one in eight of the
      // others do too, and there the same lines must stay an ordinary value.
      if (platform::equalsIgnoringCase(name, "HsString") || rng() % 8 == 0) {
        for (size_t k = rng() % 6; k > 0; --k) value += lines[rng() % lines.size()] + breaks[rng() % breaks.size()];
      } else {
        for (size_t k = rng() % 5; k > 0; --k) value += std::to_string(rng() % 1000) + (rng() % 3 ? "" : "\xe4\xb8\xad");
      }
      pairs.push_back({name, value});
    }
    const std::string key = rng() % 5 == 0 ? "" : "31=1=0=0=0=" + std::to_string(rng() % 100000);
    Data answer = record(static_cast<uint16_t>(rng()), key, pairs, rng() % 4 == 0 ? "block" : "");
    // About a fifth of the records are cut to a length between 0 and the full size, so a cut can
    // fall in the header, the key, a length or a value.
    if (rng() % 5 == 0) answer.resize(rng() % (answer.size() + 1));

    const Dictionary want = referenceTable(answer);
    // host answers from a table it was given and parse from the record it read, so comparing the
    // two runs the same getters over both ways of holding the fields.
    qmxNewMSParse host;
    host.setDictvalue(want);
    const auto parse = parsed(answer);
    // Every getter before the table is made, then the table itself.
    for (const std::string& probe : probes) {
      SCOPED_TRACE(probe);
      ASSERT_EQ(parse->GetNSData(probe), host.GetNSData(probe));
      ASSERT_EQ(parse->GetByName(probe), host.GetByName(probe));
      ASSERT_EQ(parse->GetTextByName(probe), host.GetTextByName(probe));
      ASSERT_EQ(parse->GetValueData(probe), host.GetValueData(probe));
      ASSERT_EQ(parse->GetIntByName(probe), host.GetIntByName(probe));
    }
    ASSERT_EQ(parse->GetAction(), host.GetAction());
    ASSERT_EQ(parse->GetErrorNo(), host.GetErrorNo());
    ASSERT_EQ(parse->GetReqno(), host.GetReqno());
    ASSERT_EQ(parse->GetJsonText(), libraryText(host));
    ASSERT_EQ(parse->GetJsonText(), host.GetJsonText());
    ASSERT_EQ(parse->dictvalue().entries(), want.entries()) << "the same names, values, kinds and order";
    ASSERT_EQ(parse->GetJsonText(), libraryText(host)) << "and the same text from the table";
    // One answer refilled over and over, by record and by table, forgets what it read before.
    if (round % 2 == 0) {
      // Taking turns has a record follow a table and a table follow a record, so each kind of fill
      // must clear what the other left.
      reused.setActionAns2013(answer);
    } else {
      reused.setDictvalue(want);
    }
    ASSERT_EQ(reused.GetAction(), host.GetAction());
    ASSERT_EQ(reused.GetByName("Name"), host.GetByName("Name"));
    ASSERT_EQ(reused.dictvalue().entries(), want.entries());
  }
}

TEST(qmxNewMSParseTest, JsonTextOfTablesTheHostFilled) {
  // Names that meet in upper case, names in lower case and values that are not bytes.
  qmxNewMSParse host;
  // Token and TOKEN become one name in upper case, and Count holds a number instead of bytes. The
  // expected text comes from the dictionary view, so the test asks that the two agree and does not
  // itself say which token wins.
  host.setDictvalue(Dictionary{{"Token", "a"}, {"TOKEN", "b"}, {"grid0", "r"}, {"Count", 3}, {"Name", bytes("n")}});
  EXPECT_EQ(host.GetJsonText(), libraryText(host));
  qmxNewMSParse empty;
  EXPECT_EQ(empty.GetJsonText(), std::nullopt);
  EXPECT_EQ(empty.GetJsonBytes(), std::nullopt);
}

TEST(qmxNewMSParseTest, JsonTextStopsAtItsCap) {
  // Zero bytes are six bytes each as text: the writer must stop at the cap, not after.
  const auto parse = parsed(record(7, "", {{"Zero", std::string(4096, '\0')}, {"GRID0", "r1\r\nr2"}}));
  const std::string whole = *parse->GetJsonText();
  EXPECT_GT(whole.size(), 6u * 4096);
  EXPECT_EQ(parse->GetJsonText(whole.size()), whole);
  EXPECT_EQ(parse->GetJsonText(whole.size() - 1), std::nullopt);
  EXPECT_EQ(parse->GetJsonBytes(whole.size() - 1), std::nullopt);
  // A cap of 1000 falls inside the Zero value, and 0 leaves no room even for the opening brace.
  EXPECT_EQ(parse->GetJsonText(1000), std::nullopt);
  EXPECT_EQ(parse->GetJsonText(0), std::nullopt);

  // A field or grid left out for not being UTF-8 does not count against the cap, even when
  // what comes before its bad byte is longer than the cap.
  const std::string longThenBad = std::string(300, 'a') + "\"\xff";
  // The bad byte comes after 301 good ones, while the whole text wanted is 23 bytes long. With the
  // cap at 23, neither Bad nor GRID1 may be counted before it is known to be valid.
  const auto dropped = parsed(record(7, "", {{"Bad", longThenBad}, {"Ok", "1"}, {"GRID1", longThenBad}}));
  const std::string small = R"({"ACTION":"7","OK":"1"})";
  EXPECT_EQ(dropped->GetJsonText(), small);
  EXPECT_EQ(dropped->GetJsonText(small.size()), small);
  EXPECT_EQ(dropped->GetJsonText(small.size() - 1), std::nullopt);
}

// A large answer's text is allocated once at its length, whether it is written from the
// fields as read or from a table: no room to spare beside the record it comes from.
TEST(qmxNewMSParseTest, JsonTextOfALargeAnswerIsHeldInExactlyItsLength) {
  std::string grid;
  // Rows are added until the grid reaches 300 KiB. Quotes, backslashes and \x01 each take more
  // bytes as JSON than in the record, so the record's size would not do as the size of the text.
  for (int row = 0; grid.size() < 300 * 1024; ++row)
    grid += std::to_string(600000 + row) + "|\xe9\x93\xb6\xe8\xa1\x8c\"q\"|\\|\x01|\r\n";
  const Data answer = record(7, "k", {{"ErrorNo", "0"}, {"Title", "a\x02" "b"}, {"Note", std::string(2000, '\n')},
                                      {"GRID0", grid}, {"GRID3", " x\r\ny "}});
  const auto want = libraryText(*parsed(answer));
  ASSERT_TRUE(want.has_value());
  qmxNewMSParse host;
  host.setDictvalue(parsed(answer)->dictvalue());
  const auto read = parsed(answer);
  // The same checks run on an answer read from a record and on one filled with a table, since both
  // ways of writing must end at the exact length.
  for (const qmxNewMSParse* parse : {read.get(), &host}) {
    const auto bytes = parse->GetJsonBytes();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *want);
    EXPECT_EQ(bytes->capacity(), bytes->size());
    const auto text = parse->GetJsonText();
    ASSERT_TRUE(text.has_value());
    // This can be asked of a long text; a short std::string may report the capacity of its
    // built-in buffer, which is larger than its size.
    EXPECT_EQ(text->capacity(), text->size());
  }
}

// The text made in chunks is the one-pass text byte for byte, wherever the chunks are cut:
// at every byte of long values (at row breaks, inside multi-byte text, at escapes and cell
// separators), for every rule of the one-pass writer.
TEST(qmxNewMSParseTest, TextMadeInChunksIsTheOnePassText) {
  // Rows of cells with Chinese, 4-byte text, quotes, a backslash, cell separators and a
  // lone CR and LF inside rows; long enough to be left to the chunks.
  std::string rows;
  for (int row = 0; rows.size() < 3000; ++row) {
    rows += std::to_string(600000 + row) + "|\xe9\x93\xb6\xe8\xa1\x8c\"q\"|\\|\x01|\xf0\x9f\x98\x80|a\rb\nc|\r\n";
  }
  // The 2700 letters hold no row break, so chunks end inside a single row. Its \x02 still has to
  // become a line break and its quote an escape, wherever the cut falls.
  const std::string oneRow = std::string(2000, 'x') + "\xe4\xb8\xad\x02\"" + std::string(700, 'y');
  // The first 1502 bytes are valid, so the bad byte lies deep inside the value. The stream must
  // leave the field out from the start, as a chunk already given out cannot be taken back.
  const std::string notUtf8 = std::string(1500, 'r') + "\r\n\xff" + std::string(100, 's');
  std::string controls;
  // Forty runs of 36 special characters and one 2-byte character make 1520 bytes.
  for (int n = 0; n < 40; ++n) controls += allControls() + "\xc2\xa9";
  struct Case {
    const char* why;
    Data record;
  };
  const Case cases[] = {
      {"a grid with row breaks beside short fields",
       record(7, "k", {{"ErrorNo", "0"}, {"Name", "x"}, {"GRID0", rows}, {"Count", "12"}})},
      {"a grid of one row, and grids trimmed of Unicode spaces",
       record(7, "k", {{"GRID1", oneRow}, {"GRID2", "\xe3\x80\x80 \r\n" + rows + "\xc2\xa0\t\r\n"}})},
      {"a GRID0 that is not UTF-8 gives way to GRID", record(7, "k", {{"GRID0", notUtf8}, {"GRID", rows}})},
      {"a long field that is not UTF-8 is left out",
       record(7, "k", {{"Bad", notUtf8}, {"Text", controls}, {"Short", "s"}})},
      {"a long cleaned field drops its cell separators", record(7, "k", {{"Title", controls}, {"GRID9", rows}})},
      {"only short values", record(7, "k", {{"ErrorNo", "0"}, {"GRID3", "a|b\r\nc"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto parse = parsed(c.record);
    const auto want = parse->GetJsonText();
    ASSERT_TRUE(want.has_value());
    for (const size_t chunk : std::vector<size_t>{1, 2, 3, 5, 7, 8, 13, 64, 4096, SIZE_MAX}) {
      SCOPED_TRACE(testing::Message() << "chunks of " << chunk);
      EXPECT_EQ(streamedText(parse, chunk), want);
    }
    // The cap as for the one-pass text: at it the text is whole, one byte under it there is none.
    EXPECT_EQ(streamedText(parse, 100, want->size()), want);
    EXPECT_EQ(streamedText(parse, 100, want->size() - 1), std::nullopt);
  }

  // A record without fields, an answer read only to its header, a table the host filled
  // (names in lower case, as the dictionary view writes them).
  EXPECT_EQ(streamedText(parsed(Data{1, 2, 3}), 10), std::nullopt);
  const auto tooLarge = parsed(record(7, "k", {{"GRID0", rows}}));
  // The record was read with its fields, so it is the mark alone that keeps the stream from being
  // made.
  tooLarge->markTooLarge();
  EXPECT_EQ(streamedText(tooLarge, 10), std::nullopt);
  auto host = std::make_shared<qmxNewMSParse>();
  host->setDictvalue(Dictionary{{"grid0", Value(bytes(rows))}, {"Name", Value(bytes(controls))}});
  EXPECT_EQ(streamedText(host, 7), host->GetJsonText());
  EXPECT_EQ(streamedText(nullptr, 7), std::nullopt);
}

// The stream keeps the answer its long values are read from until its last chunk is made,
// and lets it go then.
TEST(qmxNewMSParseTest, TheStreamHoldsItsAnswerUntilTheLastChunk) {
  std::string grid;
  while (grid.size() < 100000) grid += "60|\xe9\x93\xb6|1.5|\r\n";
  auto answer = parsed(record(7, "k", {{"GRID0", grid}}));
  const std::string want = *answer->GetJsonText();
  // A weak pointer does not keep the answer alive. After the reset below the stream is its one
  // owner, so expired() tells exactly when the stream lets go.
  const std::weak_ptr<qmxNewMSParse> watched = answer;
  std::optional<qmxAnswerJsonStream> stream = qmxAnswerJsonStream::of(answer);
  answer.reset();
  ASSERT_TRUE(stream.has_value());
  std::string text;
  Data chunk;
  // Ends with at most 1000 bytes left, so the call after the loop makes the last chunk. Inside the
  // loop text is still to come, and the answer must be alive before each call.
  while (stream->remaining() > 1000) {
    EXPECT_FALSE(watched.expired());
    chunk.clear();
    stream->nextChunk(chunk, 1000);
    text.append(chunk.begin(), chunk.end());
  }
  chunk.clear();
  stream->nextChunk(chunk, 1000);
  text.append(chunk.begin(), chunk.end());
  EXPECT_TRUE(stream->done());
  EXPECT_TRUE(watched.expired()) << "let go with the last chunk";
  EXPECT_EQ(text, want);
  chunk.clear();
  stream->nextChunk(chunk, 1000);
  EXPECT_TRUE(chunk.empty()) << "nothing after the last chunk";
}

// Collects what the answer stores.
class FakeTokenSink : public qmxTokenSink {
 public:
  void setlocalValue(std::string_view key, std::string_view value) override {
    // Both views are copied into strings, as a string_view does not own its text. A second value
    // under the same key replaces the first.
    stored[std::string(key)] = std::string(value);
  }
  std::map<std::string, std::string> stored;
};

// Puts a fake token store and a token hook in place for each test. Both are reached through
// process-wide state and the hook captures this, so TearDown has to remove it while the fixture
// still exists.
class qmxNewMSParseTokenTest : public testing::Test {
 protected:
  void SetUp() override {
    qmxTokenSink::setShareProvider([sink = sink_] { return sink; });
    platform::MethodRegistry::shared().addMethod(qmxNewMSParse::staticClassName(), std::string(qmxNewMSParse::kCommTokenHook),
                                                 [this](platform::Object& self, const std::any&, const std::any&) {
                                                   hookedTokens_.push_back(
                                                       static_cast<qmxNewMSParse&>(self).GetToken());
                                                   return std::any();
                                                 });
  }
  void TearDown() override {
    qmxTokenSink::setShareProvider(nullptr);
    platform::MethodRegistry::shared().removeMethod(qmxNewMSParse::staticClassName(), qmxNewMSParse::kCommTokenHook);
  }

  std::shared_ptr<FakeTokenSink> sink_ = std::make_shared<FakeTokenSink>();
  std::vector<std::string> hookedTokens_;
};

TEST_F(qmxNewMSParseTokenTest, MatchesTheRequesterAndRequestAndStoresTheToken) {
  // The third argument is the token kind: 3 leads to the store key "QMXTOKEN_3". The key "4096=7"
  // in the last case names a requester and a request but no kind, which counts as 0.
  const std::string key = qmxNewReqno::key(4096, 7, 3, 1);
  struct Case {
    const char* why;
    std::vector<Pair> fields;
    std::string reqnoKey;
    int64_t requester;
    int32_t reqno;
    bool want;
    std::map<std::string, std::string> stored;
  };
  const Case cases[] = {
      {"its own answer with a token", {{"Token", "abc"}}, key, 4096, 7, true, {{"QMXTOKEN_3", "abc"}}},
      {"its own answer without a token", {}, key, 4096, 7, true, {}},
      {"the right request of another requester", {{"Token", "abc"}}, key, 4097, 7, false, {}},
      {"another request of the requester", {{"Token", "abc"}}, key, 4096, 8, false, {}},
      {"an answer without a request key", {{"Token", "abc"}}, "", 0, 0, false, {}},
      {"a key without a token kind stores kind 0", {{"Token", "t"}}, "4096=7", 4096, 7, true, {{"QMXTOKEN_0", "t"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    sink_->stored.clear();
    hookedTokens_.clear();
    auto parse = parsed(record(1, c.reqnoKey, c.fields));
    // The match has a side effect: when it succeeds, IsIphoneKey stores the answer's token and the
    // hook runs. A mismatch leaves both alone. An answer without a key must not match even
    // requester 0 and request 0, the values an empty key might be taken for.
    EXPECT_EQ(parse->IsIphoneKey(c.requester, c.reqno), c.want);
    EXPECT_EQ(sink_->stored, c.stored);
    // The host hears of a token only once it is stored.
    EXPECT_EQ(hookedTokens_.size(), c.stored.size());
  }
}

TEST_F(qmxNewMSParseTokenTest, WithoutATokenStoreTheAnswerStillMatches) {
  // sink_ still exists, but nothing hands it out now. The token is then not stored, and the result
  // of the match must not depend on that.
  qmxTokenSink::setShareProvider(nullptr);
  auto parse = parsed(record(1, qmxNewReqno::key(1, 2), {{"Token", "abc"}}));
  EXPECT_TRUE(parse->IsIphoneKey(1, 2));
  EXPECT_TRUE(sink_->stored.empty());
}

TEST(qmxNewMSParseFileTest, PlistDumpReadsBackIntoAFreshAnswer) {
  testsupport::TempFolder folder;
  const std::string path = folder.file("deep/er/answer.plist");
  // Bin holds a zero byte and 0xFF, so the dump has to keep raw bytes with their length; going
  // through text would cut or change them.
  auto parse = parsed(record(20401, "key", {{"Msg", "中文"}, {"Bin", std::string("\0\xff", 2)}}));
  ASSERT_TRUE(parse->WriteParse(path));
  // 0600 lets the owner alone read and write the file, and 0700 limits the folder around it in the
  // same way.
  EXPECT_EQ(testsupport::fileMode(path), 0600u);
  EXPECT_EQ(testsupport::fileMode(folder.file("deep/er")), 0700u);

  // Starts with a field of its own, so the comparison fails if ReadParse adds the file to the old
  // content instead of replacing it.
  auto back = parsed(record(9, "", {{"Stale", "x"}}));
  back->ReadParse(path);
  EXPECT_EQ(back->dictvalue(), parse->dictvalue());
  EXPECT_EQ(back->GetByName("msg"), "中文");
  EXPECT_EQ(back->GetAction(), 20401);

  // A failed read empties the table as well. back still holds the good dump here, so a read that
  // merely returned early would be noticed.
  back->ReadParse(folder.file("missing.plist"));
  EXPECT_TRUE(back->dictvalue().empty());
  folder.write("garbage.plist", "<plist");
  back->ReadParse(folder.file("garbage.plist"));
  EXPECT_TRUE(back->dictvalue().empty());
  EXPECT_FALSE(parse->WriteParse(""));
}

TEST(qmxNewMSParseFileTest, TextValuesFromTheHostReadLikeBytes) {
  qmxNewMSParse parse;
  // These values are texts, where body pairs of a record give bytes. The getters and the JSON
  // writer must take both kinds, and GRID still comes out as GRID0.
  parse.setDictvalue(Dictionary{{"ERRORNO", "-3"}, {"GRID", "a|b"}});
  EXPECT_EQ(parse.GetErrorNo(), -3);
  EXPECT_EQ(parse.GetJsonText(), R"({"ERRORNO":"-3","GRID0":["a|b"]})");
}

// A channel stand-in that records what it is asked to send.
class FakeTradeChannel : public platform::Object, public qmxRequestSink {
 public:
  const platform::Object* requesterObject() const override { return this; }
  int64_t sendRequest(std::string_view action, Dictionary& request) override {
    actions.emplace_back(action);
    requests.push_back(request);
    return 42;
  }
  std::vector<std::string> actions;
  std::vector<Dictionary> requests;
};

TEST(qmxNewMSParseLogTest, UploadSendsTheLogTextOnTheTradingChannel) {
  testsupport::TempAppBundle app;
  // A main bundle of its own: the application's bundle has read its Info.plist already.
  testsupport::TempFolder mainBundle;
  platform::PropertyList::writeXml(Value(Dictionary{{"CFBundleVersion", "3.2.1"}}), mainBundle.file("Info.plist"));
  platform::AppFolders::setMainBundle(mainBundle.path());
  qmxKeyChain::setSecretStore(std::make_shared<platform::MemorySecretStore>());
  // This value is expected back as ImageUrl. The device model, the system version and the bundle
  // version set around it make up the two lines in front of the log text in Grid.
  qmxKeyChain::save("com.qmx.logmobile", Value("13800000000"));
  platform::Environment device;
  device.deviceModel = "iPad";
  device.systemVersion = "12.1";
  platform::Environment::Scope scope(device);

  // Runs before a provider is set: without a channel the upload gives 0, which cannot be confused
  // with the 42 of a send.
  EXPECT_EQ(qmxNewMSParse::UpLoadLogInfo("no channel yet"), 0);

  auto channel = std::make_shared<FakeTradeChannel>();
  std::vector<int> kindsAsked;
  // The provider captures locals by reference, so it has to be taken out again before the test
  // returns.
  qmxRequestSink::setShareProvider([&](int kind) {
    kindsAsked.push_back(kind);
    return std::static_pointer_cast<qmxRequestSink>(channel);
  });
  EXPECT_EQ(qmxNewMSParse::UpLoadLogInfo("崩溃日志"), 42);
  qmxRequestSink::setShareProvider(nullptr);
  qmxKeyChain::setSecretStore(nullptr);

  EXPECT_THAT(kindsAsked, ElementsAre(2));
  // ASSERT stops the test here when nothing was sent; requests.front() on an empty vector would be
  // undefined.
  ASSERT_THAT(channel->actions, ElementsAre("41040"));
  const Dictionary& request = channel->requests.front();
  EXPECT_THAT(request.keys(), ElementsAre("Action", "ImageUrl", "Grid", "date", "Reqno"));
  EXPECT_EQ(request["Action"].stringOrEmpty(), "41040");
  EXPECT_EQ(request["ImageUrl"].stringOrEmpty(), "13800000000");
  EXPECT_EQ(request["Grid"].stringOrEmpty(), "设备版本:iPad12.1\r\n软件版本号:3.2.1\r\n崩溃日志");
  // "yyyy-MM-dd HH:mm:sss": the seconds take three digits.
  const std::string date = request["date"].stringOrEmpty();
  ASSERT_EQ(date.size(), 20u);
  for (size_t i = 0; i < date.size(); ++i) {
    SCOPED_TRACE(i);
    const char shape = std::string_view("dddd-dd-dd dd:dd:ddd")[i];
    // A 'd' in the shape asks for a digit, and any other character must stand there itself.
    // isdigit is undefined for negative values, hence the cast to unsigned char.
    EXPECT_TRUE(shape == 'd' ? std::isdigit(static_cast<unsigned char>(date[i])) != 0 : date[i] == shape);
  }
  const qmxNewReqno key = qmxNewReqno::reqnoWithString(request["Reqno"].stringOrEmpty());
  // The key names the channel's own object as the requester; IsIphoneKey matches an answer by this
  // number and the request number.
  EXPECT_EQ(key.getIphoneKey(), static_cast<int64_t>(channel->objectId()));
  EXPECT_EQ(key.getReqno(), 1);
}

}  // namespace
