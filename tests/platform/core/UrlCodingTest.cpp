/*
 * Checks URL escaping and unescaping through tables of inputs and exact results, then feeds each
 * component-encoded string back through the decoder to confirm that nothing is lost.
 */
#include "platform/core/UrlCoding.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UrlCodingTest, DecodeTable) {
  // An empty optional means the input was refused, which keeps a failed decode distinct from the
  // valid empty result in the first row.
  struct Case { const char* in; std::optional<std::string> want; };
  const Case kCases[] = {
      {"", ""},
      {"plain", "plain"},
      {"%E4%B8%AD+1", "中 1"},           // plus becomes a blank first
      {"a%2Bb", "a+b"},                  // an escaped plus stays a plus
      {"%e4%b8%ad", "中"},               // lower-case hex
      {"100%25", "100%"},
      {"%G1", std::nullopt},             // not hex
      {"%4", std::nullopt},              // cut short
      {"%", std::nullopt},
      {"abc%", std::nullopt},
      {"%FF", std::nullopt},             // not UTF-8
      {"%E4%B8", std::nullopt},          // half a character
      {"%00", std::string(1, '\0')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(urlDecode(c.in), c.want);
  }
  // Unlike urlDecode, percentDecode leaves a plus alone and only resolves the escapes.
  EXPECT_EQ(percentDecode("a+b%20c"), "a+b c");
}

TEST(UrlCodingTest, EncodeKeepsReservedOrEscapesThem) {
  // `url` keeps reserved characters such as "/" and "&" so a whole address survives, while
  // `component` escapes them. A bare percent sign becomes %25 in both.
  struct Case { const char* in; const char* url; const char* component; };
  const Case kCases[] = {
      {"abc-._~09", "abc-._~09", "abc-._~09"},
      {"a b", "a%20b", "a%20b"},
      {"中", "%E4%B8%AD", "%E4%B8%AD"},
      {"http://h/p?a=1&b=2#f", "http://h/p?a=1&b=2#f", "http%3A%2F%2Fh%2Fp%3Fa%3D1%26b%3D2%23f"},
      {"!*'();:@&=+$,/?%#[]", "!*'();:@&=+$,/?%25#[]",
       "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(urlEncode(c.in), c.url);
    EXPECT_EQ(urlEncodeComponent(c.in), c.component);
    EXPECT_EQ(percentDecode(urlEncodeComponent(c.in)), c.in);
  }
}

}  // namespace
}  // namespace platform
