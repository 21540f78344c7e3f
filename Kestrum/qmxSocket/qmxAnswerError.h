#pragma once
// Results of answer framing (qmxAnswerFraming) and unpacking (qmxAnswerUnpack).

enum class qmxAnswerError {
  None,            // a frame body or an answer record is ready
  NeedMore,        // no complete frame yet: wait for more bytes (not a failure)
  FrameTooLarge,   // a frame announced more body bytes than the cap: drop the connection
  PlainTooLarge,   // an answer announced more plain bytes than the cap: drop the connection
  EmptyFrame,      // a frame of no bytes: data arrived, nothing to unpack
  Heartbeat,       // a heartbeat answer (action 46): never delivered
  HeaderTruncated, // the answer's header fields run past the end of its frame: dropped
  DecipherFailed,  // the body did not decipher (bad check bytes, no key): dropped
  InflateFailed,   // the deciphered body did not inflate to its announced length: dropped
  AnswerTooLarge,  // the body is larger than its request reads (qmxAnswerLimits): not inflated
};

// Whether the connection must be dropped (through the socket's usual failure path).
inline bool qmxAnswerErrorDropsConnection(qmxAnswerError e) {
  return e == qmxAnswerError::FrameTooLarge || e == qmxAnswerError::PlainTooLarge;
}
