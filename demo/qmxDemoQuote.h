#pragma once
// The demo's quote request, made the way a native screen makes one: register as an
// observer of the quotes channel, send a request dictionary keyed with this requester and
// a request number, pick the own answer out of every answer of the channel by that key,
// and unregister. The parts of the answer the demo prints are copied out, since the parsed
// answer lives only for the fan-out.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "platform/core/Object.h"

class qmxMoblieStockComm;

class qmxDemoQuote : public platform::Object, public qmxSocketDataDelegate {
 public:
  QMX_OBJECT(qmxDemoQuote, platform::Object)

  // The quote request of the demo's broker: one stock by its code.
  static constexpr uint16_t kAction = 1001;
  static constexpr const char* kStockCode = "800001";
  static constexpr int kServerKind = 1;

  struct Answer {
    int errorNo = 0;
    std::string errorMessage;
    std::string stockCode;
    std::string stockName;
    std::string newPrice;
    std::string upDown;
    std::string volume;
    std::vector<std::vector<std::string>> grid;  // "GRID0" rows split into cells
    std::string json;                            // the whole answer as the web pages get it
  };

  static std::shared_ptr<qmxDemoQuote> create();
  ~qmxDemoQuote() override;

  // Registers on the quotes channel and sends; false when the channel refused the packet
  // (it is then unregistered again).
  bool send();
  // Unregisters (after the answer, or when the demo gives up).
  void cancel();

  bool answered() const { return answered_; }
  // The channel reported its connection failed (only for a network the host's reachability
  // monitor reports down: other failures move to the next server below the channel).
  bool failed() const { return failed_; }
  // Valid once answered() (main thread).
  const Answer& answer() const { return answer_; }

  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;
  uintptr_t OnNotify(uintptr_t wParam, uintptr_t lParam) override;

 private:
  qmxDemoQuote() = default;

  static constexpr int kReqno = 1;
  std::shared_ptr<qmxMoblieStockComm> channel_;
  std::atomic<bool> answered_{false};
  std::atomic<bool> failed_{false};
  Answer answer_;
};
