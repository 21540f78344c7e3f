#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"

#include <string_view>

#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxCompress.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxAnswerLimits.h"
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"
#include "platform/core/Text.h"

namespace {

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

// Heartbeat answers are counted in the trace only.
qmxAnswerError traceAction(int kind, uint16_t action, size_t length) {
  if (action == kqmxActionHeartbeat) {
    if (logBit(0x04)) qmxConsoleLog(platform::format("%0X=收到接入心跳包46=%ld", kind, length));
    return qmxAnswerError::Heartbeat;
  }
  if (logBit(0x04)) qmxConsoleLog(platform::format("%0X=接收功能号:%d=%ld", kind, static_cast<int>(action), length));
  return qmxAnswerError::None;
}

qmxAnswerError inflateFailed(platform::Data& record, bool quiet) {
  record.clear();
  if (!quiet && logBit(0x02)) qmxConsoleLog("数据解压失败");
  return qmxAnswerError::InflateFailed;
}

// Inflates `stream` into exactly `plainLength` bytes appended to `record`. A stream that
// runs on past the announced length is cut there: it is wrong whatever follows.
bool inflateInto(std::span<const uint8_t> stream, uint32_t plainLength, platform::Data& record) {
  const size_t at = record.size();
  if (qmxInflateBounded(stream, plainLength, record, qmxInflateFormat::Zlib, plainLength) != qmxInflateResult::Done)
    return false;
  return record.size() - at == plainLength;
}

}  // namespace

qmxAnswerUnpack::qmxAnswerUnpack(int kind, qmxPassThroughTable* table, uint32_t maxPlainBytes,
                                 const qmxAnswerLimits* limits)
    : kind_(kind),
      table_(table ? table : &qmxPassThroughTable::shared()),
      limits_(limits ? limits : &qmxAnswerLimits::shared()),
      maxPlainBytes_(maxPlainBytes) {}

std::span<const uint8_t> qmxAnswerUnpack::requestKeyIn(std::span<const uint8_t> body) {
  if (body.size() < kqmx2013KeyOffset) return {};
  const size_t keyBytes = qmxGetLE16(body.data() + kqmx2013KeyLengthOffset);
  if (body.size() - kqmx2013KeyOffset < keyBytes) return {};
  return body.subspan(kqmx2013KeyOffset, keyBytes);
}

std::span<const uint8_t> qmxAnswerUnpack::clearHead(std::span<const uint8_t> body) {
  if (g_nqmxProtocol.load() != kqmxVersion2013) return {};
  const std::span<const uint8_t> key = requestKeyIn(body);
  if (key.empty()) return {};
  return body.first(kqmx2013KeyOffset + key.size());
}

qmxAnswerError qmxAnswerUnpack::unpack(std::span<const uint8_t> body, platform::Data& record) {
  if (g_nqmxProtocol.load() == kqmxVersion2013) return unpackJY2013(body, record);
  return unpackJY2011(body, record);
}

qmxAnswerError qmxAnswerUnpack::refusePlain(uint32_t length) const {
  if (!quiet_ && logBit(0x02))
    qmxConsoleLog(platform::format("%0X=应答数据长度超限:%u>%u,断开连接", kind_, length, maxPlainBytes_));
  return qmxAnswerError::PlainTooLarge;
}

qmxAnswerError qmxAnswerUnpack::readClear(std::span<const uint8_t> body, ClearPart& clear) const {
  if (body.empty()) return qmxAnswerError::EmptyFrame;
  if (body.size() < kqmxActionBytes) return qmxAnswerError::HeaderTruncated;
  const uint16_t action = qmxGetLE16(body.data() + kqmx2013ActionOffset);
  if (const qmxAnswerError e = traceAction(kind_, action, body.size()); e != qmxAnswerError::None) return e;

  if (body.size() < kqmx2013FixedClearBytes) return qmxAnswerError::HeaderTruncated;
  const size_t keyBytes = qmxGetLE16(body.data() + kqmx2013KeyLengthOffset);
  const size_t blockLengthAt = kqmx2013KeyOffset + keyBytes;
  const size_t clearBytes = kqmx2013FixedClearBytes + keyBytes;  // so far without the block
  if (body.size() < clearBytes) return qmxAnswerError::HeaderTruncated;
  const size_t blockBytes = qmxGetLE16(body.data() + blockLengthAt);
  if (body.size() < clearBytes + blockBytes) return qmxAnswerError::HeaderTruncated;
  clear.key = body.subspan(kqmx2013KeyOffset, keyBytes);
  clear.block = body.subspan(blockLengthAt + kqmxShortLengthBytes, blockBytes);
  const size_t plainAt = blockLengthAt + kqmxShortLengthBytes + blockBytes;
  clear.plainLength = qmxGetLE32(body.data() + plainAt);
  clear.bytes = plainAt + kqmxLengthBytes;
  if (clear.plainLength > maxPlainBytes_) return refusePlain(clear.plainLength);
  return qmxAnswerError::None;
}

qmxAnswerError qmxAnswerUnpack::decipherFailed() const {
  if (!quiet_ && logBit(0x02)) qmxConsoleLog("数据解密失败");
  return qmxAnswerError::DecipherFailed;
}

qmxAnswerError qmxAnswerUnpack::unpackOwned(platform::Data& body, platform::Data& record) {
  record.clear();
  if (g_nqmxProtocol.load() != kqmxVersion2013) return unpackJY2011(body, record);
  ClearPart clear;
  if (const qmxAnswerError e = readClear(body, clear); e != qmxAnswerError::None) return e;
  if (clear.plainLength != 0) return unpack2013(body, clear, record);
  // Not compressed: the plain bytes take the cipher's place right behind the clear part, so
  // the body's own storage becomes the record.
  const std::span<uint8_t> cipher = std::span<uint8_t>(body).subspan(clear.bytes);
  // The block is copied before the bytes behind it change; it is put in place only once the
  // body has deciphered (see unpackJY2013).
  const platform::Data block(clear.block.begin(), clear.block.end());
  const std::optional<size_t> plain = qmxdecodeddataInPlace(cipher);
  if (!plain) return decipherFailed();
  table_->replace(kind_, block);
  body.resize(clear.bytes + *plain);
  record = std::move(body);
  body.clear();
  return qmxAnswerError::None;
}

qmxAnswerError qmxAnswerUnpack::unpackJY2013(std::span<const uint8_t> body, platform::Data& record) {
  record.clear();
  ClearPart part;
  if (const qmxAnswerError e = readClear(body, part); e != qmxAnswerError::None) return e;
  return unpack2013(body, part, record);
}

qmxAnswerError qmxAnswerUnpack::unpack2013(std::span<const uint8_t> body, const ClearPart& part,
                                           platform::Data& record) {
  const std::span<const uint8_t> clear = body.first(part.bytes);
  const std::span<const uint8_t> cipher = body.subspan(clear.size());
  if (part.plainLength == 0) {
    // Not compressed: deciphered straight behind the clear part, with no copy in between.
    record.reserve(clear.size() + cipher.size());
    record.assign(clear.begin(), clear.end());
    if (!qmxdecodeddataAppend(cipher.data(), cipher.size(), record)) {
      record.clear();
      return decipherFailed();
    }
    table_->replace(kind_, part.block);
    return qmxAnswerError::None;
  }
  const std::optional<platform::Data> plain = qmxdecodeddata(cipher.data(), cipher.size());
  if (!plain || plain->empty()) return decipherFailed();
  // Only a body that deciphered proves the header came from the server; a false marker in
  // garbage must not replace the block every later request carries.
  table_->replace(kind_, part.block);

  // A requester that reads its answer only up to a size is told at once, and nothing is
  // inflated for it.
  const std::optional<uint32_t> limit = limits_->limitFor(part.key);
  if (limit && part.plainLength > *limit) {
    if (!quiet_ && logBit(0x02))
      qmxConsoleLog(platform::format("%0X=应答数据长度超限:%u>%u", kind_, part.plainLength, *limit));
    return qmxAnswerError::AnswerTooLarge;
  }
  record.assign(clear.begin(), clear.end());
  if (!inflateInto(*plain, part.plainLength, record)) return inflateFailed(record, quiet_);
  return qmxAnswerError::None;
}

qmxAnswerError qmxAnswerUnpack::unpackJY2011(std::span<const uint8_t> body, platform::Data& record) {
  record.clear();
  if (body.empty()) return qmxAnswerError::EmptyFrame;
  if (logBit(0x04)) qmxConsoleLog(platform::format("%0X=接收数据长:%ld", kind_, body.size()));
  std::optional<platform::Data> plain = qmxdecodeddata(body.data(), body.size());
  if (!plain || plain->empty()) {
    qmxWriteLogEntry(__FILE__, __func__, __LINE__, "数据解析失败!");
    return qmxAnswerError::DecipherFailed;
  }

  // The tag is looked for as in a zero-terminated text: only before the first zero byte.
  const std::string_view text(reinterpret_cast<const char*>(plain->data()), plain->size());
  const std::string_view searched = text.substr(0, text.find('\0'));
  const size_t q = searched.find(kqmxZlibTag);
  if (q == std::string_view::npos) {
    record = std::move(*plain);
  } else {
    const size_t lengthAt = q + kqmxZlibTag.size();
    if (plain->size() < lengthAt + kqmxLengthBytes) return inflateFailed(record, quiet_);
    const uint32_t plainLength = qmxGetLE32(plain->data() + lengthAt);
    if (plainLength > maxPlainBytes_) return refusePlain(plainLength);
    const std::span<const uint8_t> stream = std::span<const uint8_t>(*plain).subspan(lengthAt + kqmxLengthBytes);
    if (!inflateInto(stream, plainLength, record)) return inflateFailed(record, quiet_);
  }

  if (record.size() < kqmxActionBytes) {
    record.clear();
    return qmxAnswerError::HeaderTruncated;
  }
  const qmxAnswerError e = traceAction(kind_, qmxGetLE16(record.data()), record.size());
  if (e != qmxAnswerError::None) record.clear();
  return e;
}
