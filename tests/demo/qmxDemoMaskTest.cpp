// The transcript's view of answers: secret fields masked as the traces mask them.
#include "demo/qmxDemoMask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs qmxDemoMaskedJson over a table of texts and compares whole strings, so a changed key order,
// a lost field or a mask of another length fails the case just as an unmasked secret does.
TEST(qmxDemoMaskTest, SecretFieldsAreMaskedAtAnyDepthAndTheRestKeptInOrder) {
  struct Case {
    const char* why;
    std::string text;
    std::string shown;
  };
  // Text that is no JSON object comes back unchanged, even the bare string "Token": it matches a
  // secret field's name but is a value here.
  const Case cases[] = {
      {"answer fields", R"({"ACTION":"1001","Token":"t-123","UserPwd":"pw","jymm":"9","STOCKNAME":"演示科技"})",
       R"({"ACTION":"1001","Token":"******","UserPwd":"******","jymm":"******","STOCKNAME":"演示科技"})"},
      {"any letter case, nested", R"({"rows":[{"QMXTOKEN_2":"abc","code":"1"}],"inner":{"TXMM":"x"}})",
       R"({"rows":[{"QMXTOKEN_2":"******","code":"1"}],"inner":{"TXMM":"******"}})"},
      {"nothing secret", R"({"ERRORNO":"-100","ERRORMESSAGE":""})", R"({"ERRORNO":"-100","ERRORMESSAGE":""})"},
      {"not JSON", "answered", "answered"},
      {"a bare value", "\"Token\"", "\"Token\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(qmxDemoMaskedJson(c.text), c.shown);
  }
}

}  // namespace
