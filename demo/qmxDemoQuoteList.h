#pragma once
// The quote list of the demo's quotes server, asked for window by window on the quotes
// channel (see qmxDemoProtocol.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "platform/core/Object.h"

class qmxDemoQuoteList : public platform::Object, public qmxSocketDataDelegate {
 public:
  QMX_OBJECT(qmxDemoQuoteList, platform::Object)
  struct Window { int errorNo = 0; std::string errorMessage; int64_t startPos = 0; int64_t totalCount = 0;
                  std::vector<std::vector<std::string>> rows; };  // GRID0 rows split into cells
  static std::shared_ptr<qmxDemoQuoteList> create();
  ~qmxDemoQuoteList() override;
  // Asks the quotes channel for rows [startPos, startPos + maxCount). `done` runs once on the main thread with the
  // answer, or with errorNo -1 when the channel refused it or failed. A new request replaces the one out.
  // False when the channel did not take the packet (then `done` is not called).
  bool requestWindow(int64_t startPos, int maxCount, std::function<void(const Window&)> done);
  void cancel();
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;
  uintptr_t OnNotify(uintptr_t wParam, uintptr_t lParam) override;
};
