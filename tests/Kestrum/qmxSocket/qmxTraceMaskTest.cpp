/*
 * Checks how secret values are hidden before a dictionary is written to a trace. A test on the key
 * name picks the secrets, and masking builds a copy, going down into nested dictionaries and
 * arrays and into key=value lines inside strings. Callers can name extra keys, whose values are
 * then hidden under other keys too. The text functions render the masked result as JSON.
 */
#include "Kestrum/qmxSocket/qmxTraceMask.h"

#include <gtest/gtest.h>

namespace {

using platform::Dictionary;
using platform::Value;

TEST(qmxTraceMaskTest, SecretKeyNames) {
  struct Case {
    const char* key;
    bool secret;
  };
  // Letter case is ignored and the secret word may sit anywhere in the key: QMXTOKEN_1 and newPwd2
  // both match. Words cut short, such as passwor, mobil and jym, must not match, and sign does not
  // although Signature does.
  const Case cases[] = {
      {"password", true},   {"TradePassword", true}, {"PWD", true},      {"newPwd2", true},
      {"token", true},      {"QMXTOKEN_1", true},    {"Signature", true}, {"MOBILE", true},
      {"mobileCode", true}, {"Account", false},      {"stockcode", false}, {"pw", false},
      {"", false},          {"passwor", false},      {"sign", false},     {"mobil", false},
      {"Passwd", true},     {"newPASSWD", true},     {"jymm", true},      {"JYMM", true},
      {"oldTxmm", true},    {"TXMM2", true},         {"jym", false},      {"txm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(qmxIsSecretKey(c.key), c.secret);
  }
}

TEST(qmxTraceMaskTest, MasksSecretsAnywhereAndLeavesTheRest) {
  const Dictionary dict{
      {"Action", "100"},
      {"Password", "s1"},
      {"acct", "s2"},
      {"empty", nullptr},
      {"grid", platform::Array{Value(Dictionary{{"pwd", "s3"}, {"code", "600000"}})}},
      {"inner", Dictionary{{"Token", "s4"}}},
      {"HsString", "\r\n\r\nuserpwd=s5\r\nname=x\r\n"},
      {"Mobile", 13800000000LL},
  };
  // The call names acct as an extra key to hide. Mobile holds an integer, yet its mask is the same
  // string that text values get.
  const Dictionary masked = qmxMaskedForTrace(dict, {"acct"});
  const Dictionary want{
      {"Action", "100"},
      {"Password", "******"},
      {"acct", "******"},
      {"empty", nullptr},
      {"grid", platform::Array{Value(Dictionary{{"pwd", "******"}, {"code", "600000"}})}},
      {"inner", Dictionary{{"Token", "******"}}},
      {"HsString", "\r\n\r\nuserpwd=******\r\nname=x\r\n"},
      {"Mobile", "******"},
  };
  EXPECT_EQ(masked, want);
  // Masking must leave its input untouched, because the caller still holds the real values there.
  EXPECT_EQ(dict["Password"], Value("s1"));
}

TEST(qmxTraceMaskTest, LogUploadHidesTheMobileNumberItCarries) {
  // The same key is hidden when Action is 41040 and kept when it is 100, so the key name alone
  // does not decide.
  const Dictionary upload{{"Action", 41040}, {"ImageUrl", "13800000000"}, {"Grid", "log"}};
  EXPECT_EQ(qmxMaskedForTrace(upload)["ImageUrl"], Value("******"));
  EXPECT_EQ(qmxMaskedForTrace(upload)["Grid"], Value("log"));
  const Dictionary other{{"Action", 100}, {"ImageUrl", "http://x/a.png"}};
  EXPECT_EQ(qmxMaskedForTrace(other)["ImageUrl"], Value("http://x/a.png"));
}

TEST(qmxTraceMaskTest, ASubstitutedValueIsMaskedWhereverItAppears) {
  const Dictionary dict{
      {"Action", "100"},
      {"account", "s-secret"},                          // substituted for "($source)"
      {"source", "s-secret"},                           // where it was taken from
      {"HsString", "\r\nx=s-secret\r\naccount=s-secret\r\ny=1\r\n"},
      {"other", "s-secre"},
      {"blank", ""},
  };
  // Naming account also hides s-secret under source and in both HsString lines that carry it. The
  // value s-secre is one letter shorter and does not contain the secret, so it stays readable.
  const Dictionary masked = qmxMaskedForTrace(dict, {"account", "blank"});
  EXPECT_EQ(masked["account"], Value("******"));
  EXPECT_EQ(masked["source"], Value("******"));
  EXPECT_EQ(masked["HsString"], Value("\r\nx=******\r\naccount=******\r\ny=1\r\n"));
  EXPECT_EQ(masked["other"], Value("s-secre"));
  EXPECT_EQ(masked["blank"], Value("******"));
  EXPECT_EQ(masked["Action"], Value("100"));
}

TEST(qmxTraceMaskTest, AnswersAndPageRepliesAreTracedMasked) {
  // Wraps text as raw bytes: CODE must still come out as readable text in the JSON, while the
  // secret keys give the mask.
  const auto bytes = [](std::string_view text) { return Value(platform::Data(text.begin(), text.end())); };
  const Dictionary answer{{"ACTION", "100"}, {"TOKEN", bytes("T-1")}, {"USERPWD", bytes("p1")},
                          {"JYMM", bytes("p2")}, {"CODE", bytes("600000")}};
  EXPECT_EQ(qmxMaskedAnswerText(answer),
            R"({"ACTION":"100","TOKEN":"******","USERPWD":"******","JYMM":"******","CODE":"600000"})");

  const Value reply(Dictionary{{"Token", "t"}, {"list", platform::Array{Value(Dictionary{{"txmm", "x"}, {"n", 1}})}}});
  EXPECT_EQ(qmxMaskedJsonText(reply), R"({"Token":"******","list":[{"txmm":"******","n":1}]})");
  // A bare string instead of a dictionary gives empty text.
  EXPECT_EQ(qmxMaskedJsonText(Value("plain")), "");
}

}  // namespace
