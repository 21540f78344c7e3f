#pragma once
// Answer unpacking: turns one frame body (qmxAnswerFraming) into the answer record the
// channel parses, keeping the answer's pass-through block for the next requests of the
// kind. Knows nothing of sockets; the data socket sends the record as event 32.
//
// 2013 frame body (R = key bytes, L = pass-through bytes). Little-endian.
// offset    size  field    meaning
//      0       2  action   46 is a heartbeat answer: never delivered
//      2       2  -        not read
//      4       2  R
//      6       R  key      the request key of the request answered
//    6+R       2  L
//    8+R       L  block    pass-through block; replaces the kind's block (L > 0) once the
//                          body has deciphered
//  8+R+L       4  P        body length before compression, 0 when not compressed; <= cap,
//                          and <= the limit qmxAnswerLimits holds for the key, if any
// 12+R+L       -  body     ciphered field pairs (as in requests), zlib-compressed when P > 0
// Record: bytes 0 .. 12+R+L-1 as they are, then the deciphered (and inflated) body.
// Example: 02 00 00 00 01 00 6B 00 00 00 00 00 00 | cipher(01 00 61 01 00 00 00 31)
//   -> record 02 00 00 00 01 00 6B 00 00 00 00 00 00 01 00 61 01 00 00 00 31.
//
// 2011 frame body: wholly ciphered. Deciphered, it is the answer (action (2) | fields), or,
// when "ZLIB!" appears before its first zero byte at offset q:
//      q       5  tag      "ZLIB!"
//    q+5       4  A        answer length before compression; <= cap
//    q+9       -  stream   zlib stream of the answer
// Record: the (inflated) answer.
//
// An answer that fails to decipher or to inflate is dropped whole: a record holding only
// a clear part would read as a successful answer with no fields and no error. Its clear
// head (clearHead) still names the request, so the socket can tell that request at once.
// Inflating stops as soon as the output passes P: a body announcing little and inflating
// to much costs no more than P.

#include <cstdint>
#include <span>

#include "Kestrum/qmxSocket/qmxAnswerError.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "platform/core/Value.h"

class qmxAnswerLimits;
class qmxPassThroughTable;

class qmxAnswerUnpack {
 public:
  // `kind`: the socket's server kind (pass-through entry, traces). `table` must outlive
  // this object; null means the process-wide table. `maxPlainBytes`: the cap on P and A.
  // `limits`: the per-request limits to honour; null means the process-wide table.
  explicit qmxAnswerUnpack(int kind, qmxPassThroughTable* table = nullptr,
                           uint32_t maxPlainBytes = qmxMaxAnswerBytes(), const qmxAnswerLimits* limits = nullptr);
  qmxAnswerUnpack(const qmxAnswerUnpack&) = delete;
  qmxAnswerUnpack& operator=(const qmxAnswerUnpack&) = delete;

  // By g_nqmxProtocol: the 2013 layout, or 2011 for any other. None with `record` filled,
  // or why nothing is delivered; PlainTooLarge asks the socket to drop the connection.
  qmxAnswerError unpack(std::span<const uint8_t> body, platform::Data& record);
  // The same for a body in a buffer of its own (qmxAnswerFraming::takeNext): a 2013 body
  // that is not compressed is deciphered where it lies and its storage becomes the record,
  // leaving `body` empty. Otherwise, and after any failure, `body` is as it was.
  qmxAnswerError unpackOwned(platform::Data& body, platform::Data& record);
  qmxAnswerError unpackJY2013(std::span<const uint8_t> body, platform::Data& record);
  qmxAnswerError unpackJY2011(std::span<const uint8_t> body, platform::Data& record);
  // The clear head of a 2013 frame body: action, 2 unread bytes, R and the request key (a
  // record setActionAns2013 reads as action and key); empty when the key does not lie whole
  // within the body. Under 2011 the key is ciphered with the rest: always empty.
  static std::span<const uint8_t> clearHead(std::span<const uint8_t> body);
  // The request key in the clear part of a 2013 frame body or answer record (both begin
  // with it); empty when it does not lie whole within.
  static std::span<const uint8_t> requestKeyIn(std::span<const uint8_t> body);

  // Quiet: failures are not written to the console (a try that another attempt repeats).
  void setQuiet(bool quiet) { quiet_ = quiet; }

 private:
  // The clear part of a 2013 body.
  struct ClearPart {
    std::span<const uint8_t> key;    // the request key
    std::span<const uint8_t> block;  // the pass-through block
    uint32_t plainLength = 0;        // P
    size_t bytes = 0;                // the clear part's length, P included
  };
  // Reads and checks the clear part: None, or why the body is not delivered.
  qmxAnswerError readClear(std::span<const uint8_t> body, ClearPart& clear) const;
  // After readClear: deciphers (and inflates) the rest into `record`.
  qmxAnswerError unpack2013(std::span<const uint8_t> body, const ClearPart& part, platform::Data& record);
  qmxAnswerError refusePlain(uint32_t length) const;
  qmxAnswerError decipherFailed() const;

  int kind_ = 0;
  qmxPassThroughTable* table_ = nullptr;
  const qmxAnswerLimits* limits_ = nullptr;
  uint32_t maxPlainBytes_ = kqmxDefaultMaxAnswerBytes;
  bool quiet_ = false;
};
