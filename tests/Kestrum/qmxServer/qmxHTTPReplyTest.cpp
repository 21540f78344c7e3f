/*
 * Checks the exact bytes of HTTP replies, the JSON text put into them and the comparison of ETags.
 * The table test sets expected headers against build and shows that buildFromBytes gives the same
 * bytes. Later tests use buildFromBytes as the yardstick for the builders that reuse a buffer,
 * write around the body or make the header apart. A change in header order or wording therefore
 * shows in the table first, while a fault in one of the other builders shows as a difference from
 * the yardstick.
 */
#include "Kestrum/qmxServer/qmxHTTPReply.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Text.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Data;
using platform::Date;
using platform::Value;
using Fields = std::vector<std::pair<std::string, std::string>>;

struct Parsed {
  std::string statusLine;
  Fields fields;
  std::string body;
};

// Cuts at the first blank line, so blank lines inside a body stay in the body. Without one the
// result is empty and the caller's comparisons fail. Fields keep their order and repeats, which
// lets the tests check both.
Parsed parse(const Data& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  const size_t end = text.find("\r\n\r\n");
  Parsed p;
  if (end == std::string::npos) return p;
  auto lines = platform::split(text.substr(0, end), "\r\n");
  p.statusLine = lines.front();
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(": ");
    p.fields.emplace_back(lines[i].substr(0, colon), lines[i].substr(colon + 2));
  }
  p.body = text.substr(end + 4);
  return p;
}

Data bytes(std::string_view s) { return Data(s.begin(), s.end()); }

class qmxHTTPReplyTest : public ::testing::Test {
 protected:
  // The expected "max-age=1800" texts depend on this global, and it outlives the test, so it is
  // set again afterwards.
  void SetUp() override { g_Http_MAX_AGE = 1800; }
  void TearDown() override { g_Http_MAX_AGE = 1800; }

  testsupport::TempAppBundle app_;
};

TEST_F(qmxHTTPReplyTest, EachReplyKindCarriesExactlyItsHeaders) {
  // A quarter second has an exact binary form, so the ETag's six decimals are certain:
  // 1700000000.250000.
  const Date date{1700000000.25};
  struct Case {
    const char* why;
    int status;
    std::optional<Date> date;
    // No body and an empty body are different things: an empty one still gets its Content-Type and
    // cache headers, while the 304 and 405 rows without one carry just a zero length and the
    // connection field.
    std::optional<Data> body;
    // The rows show the bits at work. 0x20 adds the gzip field, and 0x08 or 0x20 with a date gives
    // max-age and an ETag, where 0x40 turns the age to 0. 0x10 gives no-cache and nosniff in place
    // of the frame headers. 0x01 adds X-Qmx-Web-File, but not together with 0x02 or 0x04. For
    // example, 0x29 is 0x20 + 0x08 + 0x01: gzip, cached and marked as a web file.
    int flags;
    std::string contentType;
    std::string statusLine;
    Fields fields;
  };
  const Case kCases[] = {
      {"JSON command reply", 200, date, bytes("{}"), 0x10, "application/json;charset=utf-8", "HTTP/1.0 200 OK",
       {{"Content-Length", "2"},
        {"Connection", "Keep-Alive"},
        {"Content-Type", "application/json;charset=utf-8"},
        {"Cache-Control", "no-cache"},
        {"X-Content-Type-Options", "nosniff"}}},
      {"file reply with a date", 200, date, bytes("abc"), 0x08, "text/html", "HTTP/1.0 200 OK",
       {{"Content-Length", "3"},
        {"Connection", "Keep-Alive"},
        {"Content-Type", "text/html"},
        {"Cache-Control", "max-age=1800"},
        {"ETag", "1700000000.250000"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"Content-Security-Policy", "frame-ancestors 'self'"}}},
      {"file reply without a date has no cache headers", 200, std::nullopt, bytes("abc"), 0x08, "text/css",
       "HTTP/1.0 200 OK",
       {{"Content-Length", "3"},
        {"Connection", "Keep-Alive"},
        {"Content-Type", "text/css"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"Content-Security-Policy", "frame-ancestors 'self'"}}},
      {"gzip file reply", 200, date, bytes("zz"), 0x20, "text/html", "HTTP/1.0 200 OK",
       {{"Content-Length", "2"},
        {"Connection", "Keep-Alive"},
        {"Content-Encoding", "gzip"},
        {"Content-Type", "text/html"},
        {"Cache-Control", "max-age=1800"},
        {"ETag", "1700000000.250000"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"Content-Security-Policy", "frame-ancestors 'self'"}}},
      {"skin file is cached for no time", 200, date, bytes("a"), 0x48, "text/css", "HTTP/1.0 200 OK",
       {{"Content-Length", "1"},
        {"Connection", "Keep-Alive"},
        {"Content-Type", "text/css"},
        {"Cache-Control", "max-age=0"},
        {"ETag", "1700000000.250000"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"Content-Security-Policy", "frame-ancestors 'self'"}}},
      {"web file of a plain kind", 200, date, bytes("ab"), 0x01, "text/plain", "HTTP/1.0 200 OK",
       {{"Content-Length", "2"},
        {"Connection", "Keep-Alive"},
        {"Content-Type", "text/plain"},
        {"Cache-Control", "no-cache"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"Content-Security-Policy", "frame-ancestors 'self'"},
        {"X-Qmx-Web-File", "1"}}},
      {"web page from the cache", 200, date, bytes("<p>"), 0x29, "text/html", "HTTP/1.0 200 OK",
       {{"Content-Length", "3"},
        {"Connection", "Keep-Alive"},
        {"Content-Encoding", "gzip"},
        {"Content-Type", "text/html"},
        {"Cache-Control", "max-age=1800"},
        {"ETag", "1700000000.250000"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"Content-Security-Policy", "frame-ancestors 'self'"},
        {"X-Qmx-Web-File", "1"}}},
      {"a local load is no web file, whatever it holds", 200, std::nullopt, bytes("<p>"), 0x03, "text/html",
       "HTTP/1.0 200 OK",
       {{"Content-Length", "3"},
        {"Connection", "Keep-Alive"},
        {"Content-Type", "text/html"},
        {"Cache-Control", "no-cache"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"Content-Security-Policy", "frame-ancestors 'self'"}}},
      {"nor is a fetched URL", 200, std::nullopt, bytes("<p>"), 0x05, "text/html", "HTTP/1.0 200 OK",
       {{"Content-Length", "3"},
        {"Connection", "Keep-Alive"},
        {"Content-Type", "text/html"},
        {"Cache-Control", "no-cache"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"Content-Security-Policy", "frame-ancestors 'self'"}}},
      {"empty body is still a body", 200, std::nullopt, Data{}, 0x10, "*/*;charset=utf-8", "HTTP/1.0 200 OK",
       {{"Content-Length", "0"},
        {"Connection", "Keep-Alive"},
        {"Content-Type", "*/*;charset=utf-8"},
        {"Cache-Control", "no-cache"},
        {"X-Content-Type-Options", "nosniff"}}},
      {"304", 304, std::nullopt, std::nullopt, 0x08, "", "HTTP/1.0 304 Not Modified",
       {{"Content-Length", "0"}, {"Connection", "Keep-Alive"}}},
      {"405", 405, std::nullopt, std::nullopt, 0x08, "", "HTTP/1.0 405 Method Not Allowed",
       {{"Content-Length", "0"}, {"Connection", "Keep-Alive"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const Parsed p = parse(qmxHTTPReply::build(c.status, "GET", c.date, c.body, c.flags, c.contentType));
    EXPECT_EQ(p.statusLine, c.statusLine);
    EXPECT_EQ(p.fields, c.fields);
    EXPECT_EQ(p.body, c.body ? std::string(c.body->begin(), c.body->end()) : "");
    // buildFromBytes takes the bytes themselves and cannot express a missing body, so those rows
    // stop here.
    if (!c.body) continue;
    const Data borrowed = qmxHTTPReply::buildFromBytes(c.status, "GET", c.date, *c.body, c.flags, c.contentType);
    EXPECT_EQ(borrowed, qmxHTTPReply::build(c.status, "GET", c.date, c.body, c.flags, c.contentType));
  }
}

TEST_F(qmxHTTPReplyTest, MissingBodyBecomesTheNotFoundPageAndHeadGetsItsHeaderOnly) {
  app_.writeStringsTable("qmxappsys", {{"qmxapp_title", "Kestrum Pages"}});
  // The call asks for 200 with a date and web file flags, yet the missing body turns it into a 404
  // that has none of the cache, frame or web file fields.
  const Parsed get = parse(qmxHTTPReply::build(200, "GET", Date{1}, std::nullopt, 0x09, "text/html"));
  EXPECT_EQ(get.statusLine, "HTTP/1.0 404 Not Found");
  ASSERT_EQ(get.fields.size(), 3u);
  // The length counts bytes, not characters. The page holds Chinese text, which takes three bytes
  // a character in UTF-8, so a character count would cut the page short.
  EXPECT_EQ(get.fields[0], (std::pair<std::string, std::string>("Content-Length", std::to_string(get.body.size()))));
  EXPECT_EQ(get.fields[1], (std::pair<std::string, std::string>("Connection", "Keep-Alive")));
  EXPECT_EQ(get.fields[2], (std::pair<std::string, std::string>("Content-Type", "text/html;charset=utf-8")))
      << "the page states its type";
  EXPECT_TRUE(platform::hasPrefix(get.body, "            <!DOCTYPE html>            <html>"));
  EXPECT_TRUE(platform::contains(get.body, "<title>Kestrum Pages</title>"));
  EXPECT_TRUE(platform::contains(get.body, "没有找到您要的页面!"));
  EXPECT_TRUE(platform::hasSuffix(get.body, "</html>            "));

  // The HEAD reply still states the length of the page it leaves out, so its fields equal those of
  // GET.
  const Parsed head = parse(qmxHTTPReply::build(200, "HEAD", Date{1}, std::nullopt, 0x09, "text/html"));
  EXPECT_EQ(head.statusLine, "HTTP/1.0 404 Not Found");
  EXPECT_EQ(head.fields, get.fields);
  EXPECT_EQ(head.body, "");
}

TEST_F(qmxHTTPReplyTest, TheBundlesOwnNotFoundPageWins) {
  app_.writeStringsTable("qmxappsys", {{"qmxapp_title", "T"}});
  // The title replaces the placeholder wherever it stands, here twice.
  app_.writeBundleFile("plist/qmx404.html", "<p>##qmxtitle## is gone, ##qmxtitle##</p>");
  EXPECT_EQ(parse(qmxHTTPReply::build(200, "GET", {}, std::nullopt, 0, "")).body, "<p>T is gone, T</p>");
}

TEST_F(qmxHTTPReplyTest, BareReplyNamesTheClientsVersion) {
  // The version is passed as ten times its value, so 20 becomes "HTTP/2.0"; replies from build say
  // HTTP/1.0.
  const Parsed p = parse(qmxHTTPReply::buildBare(505, 20));
  EXPECT_EQ(p.statusLine, "HTTP/2.0 505 HTTP Version Not Supported");
  EXPECT_EQ(p.fields, (Fields{{"Content-Length", "0"}, {"Connection", "Keep-Alive"}}));
}

TEST_F(qmxHTTPReplyTest, ErrorObjectAndJsonText) {
  // The number is written as text. An empty message keeps its key, while a missing one, as in the
  // next check, leaves the key out.
  EXPECT_EQ(qmxHTTPReply::jsonText(Value(qmxHTTPReply::errorObject(-100, ""))),
            R"({"ERRORNO":"-100","ERRORMESSAGE":""})");
  EXPECT_EQ(qmxHTTPReply::jsonText(Value(qmxHTTPReply::errorObject(1, std::nullopt))), R"({"ERRORNO":"1"})");
  EXPECT_EQ(qmxHTTPReply::jsonText(Value(qmxHTTPReply::errorObject(-100, "Action功能号不能为空!!"))),
            R"({"ERRORNO":"-100","ERRORMESSAGE":"Action功能号不能为空!!"})");

  // Inside an array an empty Value becomes null, though on its own it is refused below. Keys keep
  // the order of insertion, so "B" comes before "A".
  platform::Dictionary nested{{"B", Value(platform::Array{Value("x"), Value(2), Value(true), Value()})}, {"A", Value(1.5)}};
  EXPECT_EQ(qmxHTTPReply::jsonText(Value(nested)), R"({"B":["x",2,true,null],"A":1.5})");

  struct Refused {
    const char* why;
    Value value;
  };
  // The outermost value has to be a dictionary or an array, and one member that JSON cannot
  // express makes the whole text fail instead of being skipped.
  const Refused kRefused[] = {
      {"nothing", Value()},
      {"a plain text", Value("text")},
      {"a number", Value(3)},
      {"data inside", Value(platform::Dictionary{{"D", Value(Data{1, 2})}})},
      {"a date inside", Value(platform::Array{Value(Date{1})})},
      {"not a finite number", Value(platform::Array{Value(std::numeric_limits<double>::infinity())})},
  };
  for (const Refused& r : kRefused) {
    SCOPED_TRACE(r.why);
    EXPECT_FALSE(qmxHTTPReply::jsonText(r.value));
  }
}

TEST_F(qmxHTTPReplyTest, TextsAreEscapedAsJsonWantsThem) {
  struct Case {
    const char* why;
    platform::Dictionary object;
    std::string json;
  };
  // Expected texts in R"(...)" show the backslashes as they are sent. The literal "a\x01" "b\x1f"
  // is in two parts because a hex escape takes in following hex digits and would swallow the "b".
  // A bad byte becomes U+FFFD, written EF BF BD. The encoded surrogate ED A0 80 is replaced byte
  // by byte, so three bytes become three marks, nine bytes in all.
  const Case kCases[] = {
      {"empty dictionary", {}, "{}"},
      {"quote and backslash", {{"K", Value("say \"hi\" \\ bye")}}, R"({"K":"say \"hi\" \\ bye"})"},
      {"escapes at both ends and side by side", {{"\\k\"", Value("\"\"\\")}}, R"({"\\k\"":"\"\"\\"})"},
      {"slash and DEL stay", {{"K", Value("a/b\x7f")}}, "{\"K\":\"a/b\x7f\"}"},
      {"UTF-8 stays", {{"名", Value("演示科技")}}, R"({"名":"演示科技"})"},
      {"named control escapes", {{"K", Value("a\tb\nc\rd\be\ff")}}, R"({"K":"a\tb\nc\rd\be\ff"})"},
      {"other controls in hex", {{"K", Value(std::string("a\x01" "b\x1f", 4))}}, R"({"K":"a\u0001b\u001f"})"},
      {"control in a key", {{"K\n", Value("v")}}, R"({"K\n":"v"})"},
      {"bytes that are not UTF-8 are replaced", {{"K", Value(std::string("a\xff", 2))}},
       "{\"K\":\"a\xef\xbf\xbd\"}"},
      {"an encoded surrogate is not UTF-8", {{"K", Value(std::string("\xed\xa0\x80", 3))}},
       "{\"K\":\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"}"},
      {"texts and a number", {{"A", Value("1")}, {"B", Value(2)}}, R"({"A":"1","B":2})"},
      {"order kept", {{"Z", Value("1")}, {"A", Value("2")}, {"M", Value("")}}, R"({"Z":"1","A":"2","M":""})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(qmxHTTPReply::jsonText(Value(c.object)), c.json);
  }
}

// Room kept from one reply to the next may hold a longer earlier reply: what is handed out
// is exactly the reply built afresh, and the room is never cut.
TEST_F(qmxHTTPReplyTest, ReplyBuiltInKeptRoomIsTheFreshOne) {
  const Fields cookie = {{"Set-Cookie", "QMXPAGETOKEN=t; Path=/"}};
  struct Step {
    const char* why;
    int status;
    std::string method;
    std::optional<Date> date;
    std::string body;
    int flags;
    std::string contentType;
    Fields extra;
  };
  // The order matters: the 4000-byte page leaves the room long and full of old text, which the
  // shorter replies after it must not let through.
  const Step kSteps[] = {
      {"a large file first", 200, "GET", Date{1700000000.5}, std::string(4000, 'f'), 0x08, "text/html", {}},
      {"then a short command reply", 200, "POST", std::nullopt, "{\"A\":\"1\"}", 0x10,
       "application/json;charset=utf-8", {}},
      {"with the page cookie", 200, "GET", Date{2}, "x", 0x08, "text/css", cookie},
      {"a header alone", 200, "HEAD", Date{3}, "body not sent", 0x20, "text/html", {}},
      {"another status", 304, "GET", std::nullopt, "", 0x08, "", {}},
  };
  Data room;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.why);
    const Data body = bytes(step.body);
    const size_t roomBefore = room.size();
    const std::span<const uint8_t> built =
        qmxHTTPReply::buildInto(room, step.status, step.method, step.date, body, step.flags, step.contentType, step.extra);
    // The span only borrows the room, and the next step writes over it, so it is compared within
    // the same round.
    EXPECT_EQ(Data(built.begin(), built.end()),
              qmxHTTPReply::buildFromBytes(step.status, step.method, step.date, body, step.flags, step.contentType,
                                           step.extra));
    // The reply starts at the room's first byte and ends where the span ends. room.size() may be
    // far larger and says nothing about the reply's length.
    EXPECT_EQ(built.data(), room.data());
    EXPECT_GE(room.size(), roomBefore);
  }
}

TEST_F(qmxHTTPReplyTest, ReplyBuiltAroundItsBodyIsTheFreshOneInTheBodysStorage) {
  const Fields longField = {{"X-Long", std::string(2000, 'v')}};
  struct Case {
    const char* why;
    std::string method;
    std::string text;
    size_t room;
    Fields extra;
    bool inPlace;  // sent from the body's own storage
  };
  const Case kCases[] = {
      {"a command reply", "POST", "{\"A\":\"1\"}", qmxHTTPReply::kHeaderRoom, {}, true},
      {"a large answer", "POST", std::string(1 << 20, 'j'), qmxHTTPReply::kHeaderRoom, {}, true},
      {"an empty text", "POST", "", qmxHTTPReply::kHeaderRoom, {}, true},
      {"a header longer than the room", "POST", "{}", qmxHTTPReply::kHeaderRoom, longField, false},
      {"no room at all", "POST", "{}", 0, {}, false},
      {"a header alone", "HEAD", "{}", qmxHTTPReply::kHeaderRoom, {}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The body comes with free space in front for the header. The 0x55 filler would show up in the
    // comparison if part of that space were left between header and text.
    Data body(c.room, 0x55);
    body.insert(body.end(), c.text.begin(), c.text.end());
    // Taken after the insert, which may move the storage, and before the body is moved away. The
    // pointer is used for comparison, not for reading.
    const uint8_t* storage = body.data();
    const Data built = qmxHTTPReply::buildAroundBody(200, c.method, Date{1700000000.5}, std::move(body), c.room, 0x10,
                                                     "application/json;charset=utf-8", c.extra);
    EXPECT_EQ(built, qmxHTTPReply::buildFromBytes(200, c.method, Date{1700000000.5}, bytes(c.text), 0x10,
                                                  "application/json;charset=utf-8", c.extra));
    // An in-place reply also has to begin at the storage's first byte, even when its header is
    // shorter than the room.
    EXPECT_EQ(built.data() == storage, c.inPlace);
  }
}

// A body sent apart from its header (in chunks) goes behind the header of the whole reply.
TEST_F(qmxHTTPReplyTest, HeaderOfABodySentApartIsThatOfTheWholeReply) {
  const Fields cookie = {{"Set-Cookie", "QMXPAGETOKEN=t; Path=/"}};
  struct Case {
    const char* why;
    int status;
    std::optional<Date> date;
    std::string body;
    int flags;
    Fields extra;
  };
  const Case kCases[] = {
      {"a page's JSON reply", 200, Date{1700000000.5}, std::string(300000, 'j'), 0x10, {}},
      {"with the page cookie and no date", 200, std::nullopt, "{}", 0x10, cookie},
      {"an empty body", 200, Date{2}, "", 0x10, {}},
      {"another status", 404, std::nullopt, "gone", 0x10, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const Data body = bytes(c.body);
    // The header is given the body's size, not its bytes, so Content-Length is right only if
    // exactly that many bytes follow.
    Data sent = qmxHTTPReply::buildHeader(c.status, c.date, body.size(), c.flags, "application/json;charset=utf-8",
                                          c.extra);
    sent.insert(sent.end(), body.begin(), body.end());
    EXPECT_EQ(sent, qmxHTTPReply::buildFromBytes(c.status, "POST", c.date, body, c.flags,
                                                 "application/json;charset=utf-8", c.extra));
  }
}

TEST_F(qmxHTTPReplyTest, JsonTextIntoReplacesWhatTheTextHeld) {
  const struct {
    const char* why;
    Value object;
    std::string json;
  } kCases[] = {
      {"plain texts", Value(platform::Dictionary{{"A", Value("1")}}), R"({"A":"1"})"},
      {"the general writer", Value(platform::Dictionary{{"B", Value(2)}}), R"({"B":2})"},
      {"empty", Value(platform::Dictionary{}), "{}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // The old text is longer than the expected results, so a writer that appended, or overwrote
    // without cutting, would leave some "z" behind.
    std::string out(300, 'z');
    ASSERT_TRUE(qmxHTTPReply::jsonTextInto(c.object, out));
    EXPECT_EQ(out, c.json);
  }
  // The refusal is checked by the return value alone; what the text holds afterwards is not laid
  // down here.
  std::string out = "left";
  EXPECT_FALSE(qmxHTTPReply::jsonTextInto(Value("text"), out));
}

TEST_F(qmxHTTPReplyTest, FieldsThatWouldBreakTheHeaderAreLeftOut) {
  // A line break in a value would start a field of its own, so such a field is left out whole, as
  // are one without a name and one with a zero byte. The good fields on both sides stay in order.
  // The content type, passed with a line break below, is dropped in the same way.
  const Fields extra = {{"Set-Cookie", "a=1"}, {"X-Bad", "v\r\nInjected: 1"}, {"", "v"}, {"X-Nul", std::string("a\0b", 3)},
                        {"X-Last", "ok"}};
  const Parsed p = parse(qmxHTTPReply::build(200, "GET", std::nullopt, bytes("x"), 0x10, "text/plain\r\nX: y", extra));
  EXPECT_EQ(p.fields, (Fields{{"Content-Length", "1"},
                              {"Connection", "Keep-Alive"},
                              {"Cache-Control", "no-cache"},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Set-Cookie", "a=1"},
                              {"X-Last", "ok"}}));
  EXPECT_EQ(p.body, "x");
}

TEST_F(qmxHTTPReplyTest, ETagIsComparedAtThePrecisionItWasWritten) {
  // The seventh decimal is lost in the ETag: .1234567 is written as .123457. A tag read back is
  // therefore not equal to the file's date as a number, and both sides have to be compared at six
  // decimals.
  const Date file{1700000000.1234567};
  ASSERT_EQ(qmxHTTPReply::eTagOf(file), "1700000000.123457");
  struct Case {
    const char* header;
    bool match;
  };
  // A tag may be bare, quoted, weak or one of a list. 1700000000.1234568 also rounds to .123457
  // and matches, while .123458 is one step off. The whole tag has to be a number, so the trailing
  // "x" spoils it.
  const Case kCases[] = {
      {"1700000000.123457", true},
      {"\"1700000000.123457\"", true},
      {"W/\"1700000000.123457\"", true},
      {"\"abc\", 1700000000.123457", true},
      {"1700000000.1234568", true},  // the same at six decimals
      {"1700000000.123458", false},
      {"1700000000", false},
      {"abc", false},
      {"\"\"", false},
      {"1700000000.123457x", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(qmxHTTPReply::eTagMatches(c.header, file), c.match);
  }
}

}  // namespace
