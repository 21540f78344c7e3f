#pragma once
// The trade page's order: the buy function on the trading channel with the fields of
// qmxDemoProtocol.h, its answer picked out of the channel's answers by the request key.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "platform/core/Object.h"

class qmxMoblieStockComm;

class qmxDemoScreensOrder : public platform::Object, public qmxSocketDataDelegate {
 public:
  QMX_OBJECT(qmxDemoScreensOrder, platform::Object)

  struct Answer {
    bool answered = false;  // false: the channel failed before an answer came
    int errorNo = 0;
    std::string errorMessage;
    std::string entrustNo;
  };

  static std::shared_ptr<qmxDemoScreensOrder> create();
  ~qmxDemoScreensOrder() override;

  // Sends the order; `done` runs once on the main thread. False when the channel did not
  // take the packet (`done` is not called).
  bool send(const std::string& stockCode, const std::string& price, const std::string& amount,
            std::function<void(const Answer&)> done);
  void cancel();

  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;
  uintptr_t OnNotify(uintptr_t wParam, uintptr_t lParam) override;

 private:
  qmxDemoScreensOrder() = default;
  void finish(const Answer& answer);

  std::shared_ptr<qmxMoblieStockComm> channel_;
  std::function<void(const Answer&)> done_;
  int reqno_ = 0;
};
