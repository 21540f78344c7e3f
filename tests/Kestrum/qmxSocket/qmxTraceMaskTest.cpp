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
  const Case cases[] = {
      {"password", true},   {"TradePassword", true}, {"PWD", true},      {"newPwd2", true},
      {"token", true},      {"QMXTOKEN_1", true},    {"Signature", true}, {"MOBILE", true},
      {"mobileCode", true}, {"Account", false},      {"stockcode", false}, {"pw", false},
      {"", false},          {"passwor", false},      {"sign", false},     {"mobil", false},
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
  EXPECT_EQ(dict["Password"], Value("s1"));
}

TEST(qmxTraceMaskTest, LogUploadHidesTheMobileNumberItCarries) {
  const Dictionary upload{{"Action", 41040}, {"ImageUrl", "13800000000"}, {"Grid", "log"}};
  EXPECT_EQ(qmxMaskedForTrace(upload)["ImageUrl"], Value("******"));
  EXPECT_EQ(qmxMaskedForTrace(upload)["Grid"], Value("log"));
  const Dictionary other{{"Action", 100}, {"ImageUrl", "http://x/a.png"}};
  EXPECT_EQ(qmxMaskedForTrace(other)["ImageUrl"], Value("http://x/a.png"));
}

}  // namespace
