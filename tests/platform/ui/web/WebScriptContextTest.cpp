// The engine's bounds as a context sees them: options taken when it is made, and memory the
// host grows the process by while it works for the context (a layout) on its account.

#include "platform/ui/web/WebScriptContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace platform {
namespace {

class WebScriptContextTest : public testing::Test {
 protected:
  void TearDown() override { WebEngine::configure({}); }
};

TEST_F(WebScriptContextTest, EachContextKeepsTheOptionsItWasMadeWith) {
  WebEngineOptions first;
  // Marks, not bounds to meet: the first script of a process starts the engine, which
  // under ThreadSanitizer on a busy machine takes seconds.
  first.watchdogMilliseconds = 12'340;
  ASSERT_TRUE(WebEngine::configure(first));
  const auto older = WebScriptContext::create();
  WebEngineOptions second;
  second.watchdogMilliseconds = 43'210;
  second.scriptAllocationBytes = size_t{8} << 20;
  ASSERT_TRUE(WebEngine::configure(second));
  const auto newer = WebScriptContext::create();
  EXPECT_EQ(WebEngine::options(), second);
  EXPECT_EQ(older->options().watchdogMilliseconds, 12'340u);
  EXPECT_EQ(newer->options().watchdogMilliseconds, 43'210u);
  // Without a bound of its own, one call may take the whole budget.
  EXPECT_EQ(older->allocationLimit(), first.scriptMemoryBytes / 4);
  EXPECT_EQ(newer->allocationLimit(), size_t{8} << 20);
  EXPECT_EQ(older->evaluate("6 * 7"), "42");
}

TEST_F(WebScriptContextTest, MemoryTheHostGrowsForAContextIsChargedToIt) {
  WebEngineOptions options;
  options.scriptMemoryBytes = size_t{64} << 20;
  ASSERT_TRUE(WebEngine::configure(options));
  struct Case {
    const char* why;
    size_t bytes;
    bool halted;
  };
  const Case kCases[] = {
      {"a little", size_t{4} << 20, false},
      {"past the budget", size_t{96} << 20, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto context = WebScriptContext::create();
    std::vector<WebScriptContext::Overrun> overruns;
    context->setOverrunHandler([&overruns](WebScriptContext::Overrun overrun) { overruns.push_back(overrun); });
    std::vector<char> held;
    {
      const WebScriptContext::ChargeScope charge(context.get());
      held.resize(c.bytes);
      std::memset(held.data(), 7, held.size());
    }
    EXPECT_EQ(context->isHalted(), c.halted);
    EXPECT_EQ(overruns, c.halted ? std::vector<WebScriptContext::Overrun>{WebScriptContext::Overrun::Memory}
                                 : std::vector<WebScriptContext::Overrun>{});
    // Halted: it runs nothing more.
    EXPECT_EQ(context->evaluateChecked("1 + 1"), c.halted ? std::nullopt : std::optional<std::string>("2"));
  }
  // Nothing to charge without a context.
  const WebScriptContext::ChargeScope none(nullptr);
}

}  // namespace
}  // namespace platform
