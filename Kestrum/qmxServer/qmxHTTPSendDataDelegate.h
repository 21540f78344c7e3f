#pragma once
// qmxHTTPSendDataDelegate: how a forwarded page request reports its one outcome to the
// connection that received it. Exactly one of the operations is called per request.
//
// `sendData` is the request dictionary as sent (with "Action" and "Reqno"); null when the
// connection reports its own refused send. Answers arrive on the main thread, time-outs on
// a global queue.

#include <cstdint>

#include "platform/core/Value.h"

class qmxHTTPSendDataDelegate {
 public:
  virtual ~qmxHTTPSendDataDelegate() = default;

  // The request ended without an answer: type 0 time-out, 1 the channel failed (or the
  // send was refused).
  virtual void onSenddataError(const platform::Dictionary* sendData, int type) = 0;
  // The answer (parsed answer address, event record address) for delegates that do not
  // need the request; returns 1 when handled.
  virtual uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) = 0;
  // The answer together with the request it answers. The default hands it to the
  // two-argument form, as a delegate without this operation gets it.
  virtual uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam, const platform::Dictionary& /*sendData*/) {
    return OnCommNotify(wParam, lParam);
  }
};
