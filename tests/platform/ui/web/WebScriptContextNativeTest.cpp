// Native functions that work for a running script (a layout a script asks for): what they
// grow the process by is charged once, and an answer made after the script's time is up is
// dropped quietly.

#include "platform/ui/web/WebScriptContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

// GLib's log hook, where the script engine reports misuse of its API (its headers are not on
// the tests' include path; the signature is GLib's, its level flags an int-sized enum).
extern "C" {
using GLogFunc = void (*)(const char* domain, int level, const char* message, void* data);
GLogFunc g_log_set_default_handler(GLogFunc handler, void* data);
}

namespace platform {
namespace {

class WebScriptContextNativeTest : public testing::Test {
 protected:
  void TearDown() override { WebEngine::configure({}); }
};

TEST_F(WebScriptContextNativeTest, WorkForARunningScriptIsChargedOnce) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps shadow memory for each byte the work touches, several times its size, "
                  "and the budget is measured in resident memory";
#endif
  WebEngineOptions options;
  options.scriptMemoryBytes = size_t{96} << 20;
  ASSERT_TRUE(WebEngine::configure(options));
  const auto context = WebScriptContext::create();
  std::vector<char> held;
  // 64 MB grown inside a charge scope inside the script: counted twice it would pass the
  // budget.
  context->defineFunction("", "work", [&](const std::vector<WebScriptArg>&) -> WebScriptValue {
    const WebScriptContext::ChargeScope charge(context.get());
    held.resize(size_t{64} << 20);
    std::memset(held.data(), 7, held.size());
    return 1.0;
  });
  EXPECT_EQ(context->evaluate("work()"), "1");
  EXPECT_FALSE(context->isHalted());
  EXPECT_EQ(context->evaluate("2 + 2"), "4");
}

int criticals = 0;
void countCriticals(const char*, int level, const char*, void*) {
  constexpr int kCriticalOrWarning = (1 << 3) | (1 << 4);  // G_LOG_LEVEL_CRITICAL, G_LOG_LEVEL_WARNING
  if ((level & kCriticalOrWarning) != 0) ++criticals;
}

TEST_F(WebScriptContextNativeTest, NumbersAnsweredAfterTheScriptsTimeAreDroppedQuietly) {
  WebEngineOptions options;
  options.watchdogMilliseconds = 50;
  ASSERT_TRUE(WebEngine::configure(options));
  const auto context = WebScriptContext::create();
  context->defineFunction("", "numbers", [](const std::vector<WebScriptArg>&) -> WebScriptValue {
    // Held past the script's limit, as a long layout would.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
    }
    return std::vector<double>{1, 2, 3};
  });
  criticals = 0;
  const GLogFunc before = g_log_set_default_handler(countCriticals, nullptr);
  const std::optional<std::string> result = context->evaluateChecked("var n = numbers(); while (true) {}");
  g_log_set_default_handler(before, nullptr);
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(criticals, 0);
  EXPECT_EQ(context->evaluate("'still ' + 'runs'"), "still runs");
}

}  // namespace
}  // namespace platform
