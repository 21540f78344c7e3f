#pragma once
// Answer framing: cuts the bytes a server sends, in whatever pieces they arrive, into
// frame bodies. Knows nothing of sockets: the data socket appends what it read and takes
// frames until it is told to wait.
//
// Frame. Little-endian. N is capped (default qmxMaxAnswerBytes()); a larger N is refused
// at once, before any of its body is buffered.
// offset  size  field    meaning
//      0     m  marker   m = 2 or 4 bytes, by link and protocol (qmxAnswerMarker)
//      m     4  N        body bytes that follow
//    m+4     N  body     one answer (qmxAnswerUnpack.h)
// Example (exchange link, 2013): DD 07 03 00 00 00 61 62 63  ->  body "abc".
//
// Bytes before a marker are dropped. When no marker is found, all but the last m + 3 bytes
// are dropped (those may begin a header). A false marker inside garbage is taken as a
// header; its body then fails to decipher and is dropped by the unpacking.
//
//   framing.append(bytesRead);
//   std::span<const uint8_t> body;
//   for (qmxAnswerError e; (e = framing.next(body)) != qmxAnswerError::NeedMore;) {
//     if (qmxAnswerErrorDropsConnection(e)) { /* disconnect: the usual failure path */ break; }
//     /* state 8; unpack `body` unless it is empty */
//   }

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Kestrum/qmxSocket/qmxAnswerError.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxReceiveBuffer.h"

class qmxAnswerFraming {
 public:
  // `marker`: 2 or 4 bytes (qmxAnswerMarker of the link). `maxFrameBytes`: the cap on N.
  explicit qmxAnswerFraming(std::span<const uint8_t> marker, uint32_t maxFrameBytes = qmxMaxAnswerBytes());
  qmxAnswerFraming(const qmxAnswerFraming&) = delete;
  qmxAnswerFraming& operator=(const qmxAnswerFraming&) = delete;

  // Appends received bytes. Ignored after a refusal until reset().
  void append(std::span<const uint8_t> bytes);
  // The next complete frame body in `body` (valid until the next call of any method), or
  // NeedMore, or FrameTooLarge (then every call returns it until reset()). EmptyFrame
  // for a frame of N = 0 (`body` empty).
  qmxAnswerError next(std::span<const uint8_t>& body);
  // The same, the body as a buffer of its own: a large one is handed over with the receive
  // buffer's storage rather than copied (qmxReceiveBuffer::take). Empty unless None.
  qmxAnswerError takeNext(platform::Data& body);
  // Forgets the buffer, any partial frame and a refusal (new or lost connection).
  void reset();

  bool isInsideFrame() const { return insideFrame_; }
  // The announced length of the frame being read (0 outside one).
  uint32_t receMax() const { return receMax_; }
  // Bytes of that frame's body buffered when the last next() stopped for more.
  size_t recelen() const { return recelen_; }
  // Bytes held and not yet cut.
  size_t bufferedBytes() const { return recedata_.size() + behind_.size(); }
  // Nothing buffered, no frame open, no refusal: the next bytes start afresh.
  bool isIdle() const { return bufferedBytes() == 0 && !insideFrame_ && !refused_; }
  uint32_t maxFrameBytes() const { return maxFrameBytes_; }

 private:
  // Looks for a header; returns the offset just past its length field, or 0 (and drops
  // the searched bytes that cannot begin a header).
  size_t searchForTermWithPreBuffering(bool& found, uint32_t& datalen);
  size_t headerBytes() const { return markerBytes_ + kqmxLengthBytes; }
  // Once the frame is cut, the bytes that came behind it join the receive buffer.
  void joinBehind();

  std::array<uint8_t, kqmxMaxMarkerBytes> marker_{};
  size_t markerBytes_ = 0;
  uint32_t maxFrameBytes_ = kqmxDefaultMaxAnswerBytes;
  qmxReceiveBuffer recedata_;
  bool insideFrame_ = false;
  uint32_t receMax_ = 0;
  size_t recelen_ = 0;
  size_t handedOut_ = 0;   // bytes of the last returned body, cut at the next call
  // Bytes read past the open frame that its storage (reserved at its exact length) has no
  // room for; they follow the frame into the buffer once it is cut.
  platform::Data behind_;
  bool refused_ = false;   // a frame over the cap was announced
};
