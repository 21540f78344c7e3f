#pragma once
// The quote list's requests: windows of the demo broker's stock list, asked on the quotes
// channel the way a native screen asks (observer, request number in the key, own answer
// picked out of the channel's answers). Only the latest request counts: its answer, or the
// channel's failure, reaches the caller's callback on the main thread, once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "platform/core/Object.h"

class qmxMoblieStockComm;

class qmxDemoQuoteList : public platform::Object, public qmxSocketDataDelegate {
 public:
  QMX_OBJECT(qmxDemoQuoteList, platform::Object)

  struct Window {
    int errorNo = 0;  // negative: failed (errorMessage says why)
    std::string errorMessage;
    int64_t startPos = 0;
    int64_t totalCount = 0;
    std::vector<std::vector<std::string>> rows;  // GRID0 rows split into cells
  };

  static std::shared_ptr<qmxDemoQuoteList> create();
  ~qmxDemoQuoteList() override;

  // Asks the quotes channel for rows [startPos, startPos + maxCount). `done` runs once on the
  // main thread with the answer, or with errorNo -1 when the channel refused the request or its
  // connection failed. A new request while one is out replaces it (the old `done` never runs).
  // False when the channel did not take the packet (then `done` is not called, and no request
  // is out any more): no connection type, or its connection was down, which the channel
  // starts again, so a later request may go through.
  bool requestWindow(int64_t startPos, int maxCount, std::function<void(const Window&)> done);
  // Forgets the request that is out and unregisters from the channel.
  void cancel();

  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;
  uintptr_t OnNotify(uintptr_t wParam, uintptr_t lParam) override;

 private:
  qmxDemoQuoteList() = default;
  // Ends the request that is out with `window`: unregisters, then calls its `done`.
  void finish(const Window& window);

  std::shared_ptr<qmxMoblieStockComm> channel_;
  int reqno_ = 0;     // request number of the latest request; each request takes a new one
  int64_t asked_ = 0;  // its startPos
  std::function<void(const Window&)> done_;  // empty: no request out
};
