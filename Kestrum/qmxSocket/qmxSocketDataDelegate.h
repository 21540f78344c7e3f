#pragma once
// qmxSocketDataDelegate: the event interface between a data socket and its channel, and
// between a channel and its observers. Every operation is optional; the default bodies do
// nothing and answer 0, so calling one the receiver lacks is the same as skipping it. The
// one caller whose further steps depend on whether the receiver has the operation (the
// data socket's heartbeat, which checks the connection only after a heartbeat request went
// out) gets std::nullopt from the default OnRequestOnline.
//
// Arguments are machine words, as each direction puts different things in them:
//   OnCommNotify    socket -> channel: event code, qmxSocketEventRecord address
//                   channel -> observer: parsed answer (qmxNewMSParse) address, record address
//   OnRequestData   channel -> observer: the channel's server kind, 0 (refresh tick)
//   OnNotify        channel -> observer: 8 (connection failed), record address;
//                   128 (an answer that could not be unpacked), record address (its data
//                   the answer's clear head; an observer that does not know it ignores it)
//   OnRequestOnline socket -> channel: send a heartbeat request; the channel answers 1
// Socket events reach the channel on the main thread; OnRequestOnline is called on the data
// socket's queue.

#include <cstdint>
#include <optional>

class qmxSocketDataDelegate {
 public:
  virtual ~qmxSocketDataDelegate() = default;

  virtual uintptr_t OnCommNotify(uintptr_t /*wParam*/, uintptr_t /*lParam*/) { return 0; }
  virtual uintptr_t OnRequestData(uintptr_t /*wParam*/, uintptr_t /*lParam*/) { return 0; }
  virtual uintptr_t OnNotify(uintptr_t /*wParam*/, uintptr_t /*lParam*/) { return 0; }
  // std::nullopt: the receiver has no heartbeat request.
  virtual std::optional<uintptr_t> OnRequestOnline() { return std::nullopt; }
  // socket -> channel, asked on any thread when the channel becomes the socket's delegate:
  // false when the channel does nothing with write reports (event 64), which then never
  // cost the main thread a hand-over. The answer must not change over the object's life.
  virtual bool wantsWriteReports() const { return true; }
};
