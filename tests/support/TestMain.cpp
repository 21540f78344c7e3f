#include <gmock/gmock.h>

#include "platform/ui/web/WebScriptContext.h"

namespace {

// Pages in tests are laid out under the sanitizers on a machine running many tests at
// once: many times slower than in the app, and with the sanitizers' shadow memory and
// quarantine counted in the process's growth. The layout's wall-clock bound and the memory
// budget would unload ordinary pages at random, and the drawing's bound cut their drawings,
// so each test starts with a wide time bound, no drawing bound and no memory budget; tests
// of the bounds set their own options in their fixtures.
class LooseWebBounds : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    platform::WebEngineOptions options;
    options.layoutMilliseconds = 120'000;
    options.scriptMemoryBytes = 0;
    options.drawMilliseconds = 0;
    platform::WebEngine::configure(options);
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new LooseWebBounds);
  return RUN_ALL_TESTS();
}
