#pragma once
// The record a data socket hands to its channel with every event (qmxSocketDataDelegate::
// OnCommNotify, event code and the record's address). It lives only for the duration of
// that call: a receiver that needs the answer bytes later copies them. Observers that get
// the address from the channel only pass it on.
//
// Two forms, told apart by `form`:
//   short form  connected (4), failed (8): status 0, no data
//   data form   answer (32): status 4, total = transmitted = answer record length, data = its bytes
//               written (64): status 4, total = bytes written, transmitted = send tag, no data
//               unreadable answer (128): status 1 (it did not decipher or inflate) or 2 (larger
//                 than its request reads), data = the answer's clear head (action, 2 bytes,
//                 key length, request key; qmxAnswerUnpack::clearHead). The channel hands it
//                 to its observers through OnNotify, so the request it names ends at once.

#include <cstdint>
#include <span>

#include "platform/core/Value.h"

class qmxGCDDataSocket;

struct qmxSocketEventRecord {
  enum class Form { Short, Data };

  static constexpr int64_t kEventConnected = 4;
  static constexpr int64_t kEventFailed = 8;
  static constexpr int64_t kEventAnswer = 32;
  static constexpr int64_t kEventWritten = 64;
  static constexpr int64_t kEventUnreadable = 128;
  // The status of a data-form record whose fields are valid.
  static constexpr int64_t kStatusDataValid = 4;
  // The status of an unreadable answer.
  static constexpr int64_t kStatusUnreadable = 1;
  static constexpr int64_t kStatusTooLarge = 2;

  Form form = Form::Short;
  const qmxGCDDataSocket* sender = nullptr;
  int64_t event = 0;
  int64_t status = 0;
  uint64_t total = 0;             // data form only
  uint64_t transmitted = 0;       // data form only
  std::span<const uint8_t> data;  // the answer record of event 32; empty otherwise
  // Event 32: the storage `data` lies in, which the receiver may move out to keep the
  // answer without copying it (`data` is then gone); null when the bytes are not its to take.
  platform::Data* takeable = nullptr;

  // The machine word passed as the second argument of OnCommNotify and OnNotify.
  uintptr_t address() const { return reinterpret_cast<uintptr_t>(this); }
  // The record behind such a word; null for 0.
  static const qmxSocketEventRecord* fromAddress(uintptr_t address) {
    return reinterpret_cast<const qmxSocketEventRecord*>(address);
  }
};
