#include "Kestrum/qmxSocket/qmxAnswerFraming.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Text.h"

qmxAnswerFraming::qmxAnswerFraming(std::span<const uint8_t> marker, uint32_t maxFrameBytes)
    : markerBytes_(std::min(marker.size(), kqmxMaxMarkerBytes)), maxFrameBytes_(maxFrameBytes) {
  assert(!marker.empty() && marker.size() <= kqmxMaxMarkerBytes);
  std::copy_n(marker.begin(), markerBytes_, marker_.begin());
}

void qmxAnswerFraming::append(std::span<const uint8_t> bytes) {
  if (refused_) return;
  recedata_.consume(handedOut_);
  handedOut_ = 0;
  joinBehind();
  if (!behind_.empty()) {
    behind_.insert(behind_.end(), bytes.begin(), bytes.end());
    return;
  }
  // The read that completes a frame usually brings the start of the next one. Where the
  // frame's storage has no room for it, it waits aside: growing the storage would copy the
  // whole frame, and room reserved for it would go with the frame into the answer.
  const size_t missing = insideFrame_ && receMax_ > recedata_.size() ? receMax_ - recedata_.size() : 0;
  if (missing > 0 && bytes.size() > missing && recedata_.size() + bytes.size() > recedata_.capacity()) {
    recedata_.append(bytes.first(missing));
    behind_.assign(bytes.begin() + static_cast<ptrdiff_t>(missing), bytes.end());
    return;
  }
  recedata_.append(bytes);
}

void qmxAnswerFraming::joinBehind() {
  if (insideFrame_ || handedOut_ != 0 || behind_.empty()) return;
  recedata_.append(behind_);
  platform::Data().swap(behind_);
}

qmxAnswerError qmxAnswerFraming::next(std::span<const uint8_t>& body) {
  body = {};
  recedata_.consume(handedOut_);
  handedOut_ = 0;
  if (refused_) return qmxAnswerError::FrameTooLarge;
  joinBehind();

  if (!insideFrame_) {
    bool found = false;
    uint32_t length = 0;
    const size_t headerEnd = searchForTermWithPreBuffering(found, length);
    if (!found) return qmxAnswerError::NeedMore;
    recedata_.consume(headerEnd);
    if (length > maxFrameBytes_) {
      // Never wait for (or buffer) a body this size: the peer is broken or hostile.
      refused_ = true;
      recedata_.clear();
      platform::Data().swap(behind_);
      if (g_qmxLogLevel.load() & 0x02)
        qmxConsoleLog(platform::format("应答包长度超限:%u>%u,断开连接", length, maxFrameBytes_));
      return qmxAnswerError::FrameTooLarge;
    }
    insideFrame_ = true;
    receMax_ = length;
    recedata_.reserveFor(length);
  }

  if (recedata_.size() < receMax_) {
    recelen_ = recedata_.size();
    return qmxAnswerError::NeedMore;
  }
  body = recedata_.bytes().first(receMax_);
  handedOut_ = receMax_;
  insideFrame_ = false;
  receMax_ = 0;
  recelen_ = 0;
  return body.empty() ? qmxAnswerError::EmptyFrame : qmxAnswerError::None;
}

qmxAnswerError qmxAnswerFraming::takeNext(platform::Data& body) {
  body.clear();
  std::span<const uint8_t> view;
  const qmxAnswerError e = next(view);
  if (e == qmxAnswerError::None) {
    body = recedata_.take(handedOut_);
    handedOut_ = 0;
    joinBehind();
  }
  return e;
}

void qmxAnswerFraming::reset() {
  recedata_.clear();
  platform::Data().swap(behind_);
  insideFrame_ = false;
  receMax_ = 0;
  recelen_ = 0;
  handedOut_ = 0;
  refused_ = false;
}

size_t qmxAnswerFraming::searchForTermWithPreBuffering(bool& found, uint32_t& datalen) {
  found = false;
  datalen = 0;
  const std::span<const uint8_t> buffer = recedata_.bytes();
  const size_t h = headerBytes();
  if (buffer.size() < h) return 0;
  const size_t last = buffer.size() - h;  // the last position a whole header can start at
  const uint8_t* const begin = buffer.data();
  for (const uint8_t* p = begin; p <= begin + last;) {
    p = static_cast<const uint8_t*>(std::memchr(p, marker_[0], static_cast<size_t>(begin + last - p) + 1));
    if (!p) break;
    if (std::memcmp(p, marker_.data(), markerBytes_) == 0) {
      datalen = qmxGetLE32(p + markerBytes_);
      found = true;
      return static_cast<size_t>(p - begin) + h;
    }
    ++p;
  }
  // Nothing up to `last` can start a header; the tail may hold the start of one.
  recedata_.consume(last + 1);
  return 0;
}
