#include "Kestrum/qmxSocket/qmxRequestPacket.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "Kestrum/base/qmxCompress.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"
#include "Kestrum/qmxSocket/qmxTraceMask.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/security/ByteView.h"

namespace {

using platform::Data;
using platform::Dictionary;
using platform::Value;

constexpr std::array<std::string_view, 7> kReserved2013{
    "ReqNo", "Action", "IntactToServer", "qmxIphoneReSend", "QMXREQUESTPARAM", "QMXREQUESTURL", "QMXREQUESTCRC"};
constexpr std::array<std::string_view, 6> kReservedHsString{
    "ACTION", "QMXREQUESTPARAM", "QMXREQUESTURL", "QMXREQUESTCRC", "qmxIphoneReSend", "VERSION"};

template <size_t N>
bool isReserved(const std::array<std::string_view, N>& reserved, std::string_view key) {
  return std::any_of(reserved.begin(), reserved.end(),
                     [key](std::string_view r) { return platform::equalsIgnoringCase(r, key); });
}

bool isMissing(const Value* v) { return !v || v->isNull(); }

// The bytes a value puts on the wire: a text up to its first zero byte, data as it is;
// nullopt for any other kind of value.
std::optional<std::span<const uint8_t>> wireBytes(const Value& value) {
  if (const std::string* s = value.asString()) {
    const size_t n = std::min(s->size(), std::strlen(s->c_str()));
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s->data()), n);
  }
  if (const Data* d = value.asData()) return std::span<const uint8_t>(*d);
  return std::nullopt;
}

void putShort(Data& out, size_t v) {
  uint8_t b[2];
  qmxPutLE16(b, static_cast<uint16_t>(v));
  out.insert(out.end(), b, b + 2);
}

void putLong(Data& out, uint64_t v) {
  uint8_t b[4];
  qmxPutLE32(b, static_cast<uint32_t>(v));
  out.insert(out.end(), b, b + 4);
}

void putBytes(Data& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Builds one packet; remembers the first refusal so that the caller checks once.
class Packer {
 public:
  Packer(Dictionary& dict, std::string_view defaults, const qmxRequestContext& context)
      : dict_(dict), defaults_(defaults), context_(context) {}

  qmxRequestError error() const { return error_; }
  const std::vector<std::string>& substituted() const { return substituted_; }

  uint16_t action() const {
    const Value* v = qmxObjectForKey(dict_, "Action");
    const bool empty = isMissing(v) || (v->isString() && v->asString()->empty());
    const int32_t n = empty ? platform::intValue(defaultAt(0)) : v->intValue();
    return static_cast<uint16_t>(n);
  }

  bool reSend() const {
    const Value* v = qmxObjectForKey(dict_, "qmxIphoneReSend");
    return v && v->isString() && !v->asString()->empty() && v->intValue() > 0;
  }

  // The value to send for the field `key` found as `stored` (null: missing) at `position`
  // of the list being walked. Missing values take the defaults entry at that position. A
  // whole-value reference is replaced here and in the dictionary; `unresolved` tells that
  // it named nothing (the returned value is then the reference text).
  Value fieldValue(const std::string& key, const Value* stored, size_t position, bool& unresolved) {
    unresolved = false;
    Value value = !isMissing(stored) ? *stored : Value(defaultAt(position));
    if (!isReference(value)) return value;
    const std::string* text = value.asString();
    const std::string name = text->substr(2, text->size() - 3);
    std::optional<Value> found = lookup(name);
    if (!found || found->isNull()) {
      unresolved = true;
      return value;
    }
    dict_.set(key, *found);
    if (std::find(substituted_.begin(), substituted_.end(), key) == substituted_.end()) substituted_.push_back(key);
    return std::move(*found);
  }

  // A text that names another value as a whole: "($name)".
  static bool isReference(const Value& value) {
    const std::string* text = value.asString();
    return text && text->size() >= 3 && text->starts_with("($") && text->ends_with(")");
  }

  void appendShortField(Data& out, std::span<const uint8_t> bytes, qmxRequestError tooLong) {
    if (bytes.size() > kqmxMaxShortLength) return refuse(tooLong);
    putShort(out, bytes.size());
    putBytes(out, bytes);
  }

  void appendLongField(Data& out, std::span<const uint8_t> bytes) {
    if (bytes.size() > kqmxMaxLongLength) return refuse(qmxRequestError::ValueTooLong);
    putLong(out, bytes.size());
    putBytes(out, bytes);
  }

  // marker | N placeholder, in `room` (emptied first) when given.
  static Data start(std::span<const uint8_t> marker, Data room = {}) {
    Data packet = std::move(room);
    packet.assign(marker.begin(), marker.end());
    putLong(packet, 0);
    return packet;
  }

  // Writes N; refuses a packet whose N does not fit.
  void finish(Data& packet, size_t markerBytes) {
    const size_t n = packet.size() - markerBytes - kqmxLengthBytes;
    if (n > kqmxMaxLongLength) return refuse(qmxRequestError::PacketTooLong);
    qmxPutLE32(packet.data() + markerBytes, static_cast<uint32_t>(n));
  }

  void refuse(qmxRequestError e) {
    if (error_ == qmxRequestError::None) error_ = e;
  }

  Dictionary& dict() { return dict_; }

 private:
  // The defaults entry at `position` of the "|"-separated list; "" past its end.
  std::string_view defaultAt(size_t position) const {
    std::string_view rest = defaults_;
    for (; position > 0; --position) {
      const size_t bar = rest.find('|');
      if (bar == std::string_view::npos) return {};
      rest.remove_prefix(bar + 1);
    }
    return rest.substr(0, rest.find('|'));
  }

  std::optional<Value> lookup(std::string_view name) const {
    if (context_.references) return context_.references(name);
    const Value* v = qmxObjectForKey(dict_, name);
    return v ? std::optional<Value>(*v) : std::nullopt;
  }

  Dictionary& dict_;
  const std::string_view defaults_;  // "|"-separated, read in place
  const qmxRequestContext& context_;
  std::vector<std::string> substituted_;  // keys whose value came from a reference
  qmxRequestError error_ = qmxRequestError::None;
};

std::string_view errorText(qmxRequestError e) {
  switch (e) {
    case qmxRequestError::NameTooLong: return "字段名";
    case qmxRequestError::KeyTooLong: return "请求号";
    case qmxRequestError::PassThroughTooLong: return "透传数据";
    case qmxRequestError::ValueTooLong: return "字段值";
    case qmxRequestError::PacketTooLong: return "请求包";
    case qmxRequestError::None: break;
  }
  return "";
}

// A refused packet: its lengths would wrap and shift every later field at the server.
qmxRequestPacket refused(const Packer& packer, int kind, uint16_t action) {
  const std::string line =
      platform::format("%0X=功能号:%d %@超长,请求未发送", kind, static_cast<int>(action), errorText(packer.error()));
  if (g_qmxLogLevel.load() & 0x02) qmxConsoleLog(line);
  qmxWriteLogEntry(__FILE__, __func__, __LINE__, line);
  qmxRequestPacket out;
  out.error = packer.error();
  out.action = action;
  return out;
}

// Compresses a body above the threshold when that makes it smaller; returns P.
uint32_t compressBody(Data& body) {
  if (body.size() <= kqmxCompressAbove) return 0;
  Data compressed(body.size());
  size_t length = compressed.size();
  if (!qmxcompress2(compressed.data(), &length, body.data(), body.size()) || length == 0) return 0;
  compressed.resize(length);
  const auto plainLength = static_cast<uint32_t>(body.size());
  body = std::move(compressed);
  return plainLength;
}

// The 2013 body cipher: framed, so a request without fields still carries the 10-byte frame
// of its empty body.
Data sealedBody(const Data& body, const qmxRandomSource& random) {
  if (!body.empty()) return qmxencodeddata(body, random);
  const auto key = qmxFramedKeyForSending();
  return key ? qmxFramedEncode(body, *key, random) : Data{};
}

}  // namespace

qmxRequestPacket qmxPackRequest(std::string_view fieldList, std::string_view defaults, Dictionary& dict,
                                const qmxRequestContext& context) {
  if (g_nqmxProtocol.load() == kqmxVersion2013) return qmxPackJY2013Request(defaults, dict, context);
  return qmxPackJY2011Request(fieldList, defaults, dict, context);
}

qmxRequestPacket qmxPackJY2013Request(std::string_view defaults, Dictionary& dict, const qmxRequestContext& context) {
  Packer packer(dict, defaults, context);
  qmxRequestPacket out;
  out.action = packer.action();

  if (out.action == kqmxActionHeartbeat && g_newHeartBeat.load() == 1) {
    out.bytes.assign(kqmxShortHeartbeat.begin(), kqmxShortHeartbeat.end());
    return out;
  }
  out.reSend = packer.reSend();

  // Every page request is packed on the network thread: the buffers are sized once, and
  // a field is written from where it is stored unless a reference replaces its value.
  size_t bodyBytes = 0;
  for (const auto& [name, stored] : dict) {
    const std::string* text = stored.asString();
    bodyBytes += 2 + name.size() + 4 + (text ? text->size() : 0);
  }
  // Read in place: the key is written before any field's reference can change the entries.
  const Value* reqno = qmxObjectForKey(dict, "ReqNo");
  const std::string_view key = reqno ? std::string_view(reqno->stringOrEmpty()) : std::string_view();
  qmxPassThroughTable& table = context.passThrough ? *context.passThrough : qmxPassThroughTable::shared();
  const auto passThrough = table.blockForKind(context.kind);

  Data packet;
  // The sealed body adds its frame: a few bytes, and the cipher's padding.
  packet.reserve(kqmxJYData2013.size() + kqmxLengthBytes + 10 + key.size() + passThrough.size() + bodyBytes + 64);
  packet = Packer::start(kqmxJYData2013, std::move(packet));
  putShort(packet, out.action);
  putShort(packet, 0);
  packer.appendShortField(packet, platform::byteView(key), qmxRequestError::KeyTooLong);
  packer.appendShortField(packet, passThrough, qmxRequestError::PassThroughTooLong);

  Data body;
  body.reserve(bodyBytes);
  // By position: a reference replaces a value in place, so the entries neither move nor
  // change their keys while they are walked.
  const std::vector<Dictionary::Entry>& entries = dict.entries();
  for (size_t i = 0; i < entries.size() && packer.error() == qmxRequestError::None; ++i) {
    const std::string& name = entries[i].first;
    if (isReserved(kReserved2013, name)) continue;
    packer.appendShortField(body, platform::byteView(name), qmxRequestError::NameTooLong);
    const Value& stored = entries[i].second;
    if (!isMissing(&stored) && !Packer::isReference(stored)) {
      packer.appendLongField(body, wireBytes(stored).value_or(std::span<const uint8_t>()));
      continue;
    }
    bool unresolved = false;
    const Value value = packer.fieldValue(name, &stored, i, unresolved);
    packer.appendLongField(body, wireBytes(value).value_or(std::span<const uint8_t>()));
  }
  if (body.size() > kqmxMaxLongLength) packer.refuse(qmxRequestError::PacketTooLong);
  if (packer.error() != qmxRequestError::None) return refused(packer, context.kind, out.action);

  if (g_qmxLogLevel.load() & 0x04)
    qmxConsoleLog(Value(qmxMaskedForTrace(dict, packer.substituted())).description());

  putLong(packet, compressBody(body));
  putBytes(packet, sealedBody(body, context.random));
  packer.finish(packet, kqmxJYData2013.size());
  if (packer.error() != qmxRequestError::None) return refused(packer, context.kind, out.action);
  out.bytes = std::move(packet);
  return out;
}

qmxRequestPacket qmxPackJY2011Request(std::string_view fieldList, std::string_view defaults, Dictionary& dict,
                                      const qmxRequestContext& context) {
  Packer packer(dict, defaults, context);
  qmxRequestPacket out;
  out.action = packer.action();
  out.reSend = packer.reSend();
  const std::vector<std::string> fields = platform::split(fieldList, "|");

  const Value* hs = qmxObjectForKey(dict, "HsString");
  const bool hasHsString = hs && ((hs->isString() && !hs->asString()->empty()) || (hs->isData() && !hs->asData()->empty()));
  if (!hasHsString) {
    Dictionary others = dict;
    for (const std::string& name : fields) others.erase(name);
    const std::vector<std::string> keys = others.keys();
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (isReserved(kReservedHsString, keys[i])) continue;
      const Value* stored = others.find(keys[i]);
      if (!isMissing(stored) && !stored->isString()) continue;
      bool unresolved = false;
      const Value value = packer.fieldValue(keys[i], stored, i, unresolved);
      // An unknown reference prints as a missing value would.
      text = unresolved ? platform::format("\r\n%@%@=%@\r\n", text, keys[i], nullptr)
                        : platform::format("\r\n%@%@=%@\r\n", text, keys[i], value);
    }
    dict.set("HsString", text);
  }

  Data block;
  putShort(block, out.action);
  for (size_t i = 0; i < fields.size() && packer.error() == qmxRequestError::None; ++i) {
    bool unresolved = false;
    const Value value = packer.fieldValue(fields[i], qmxObjectForKey(dict, fields[i]), i, unresolved);
    const auto bytes = wireBytes(value);
    if (!unresolved && bytes) packer.appendLongField(block, *bytes);
  }
  if (packer.error() != qmxRequestError::None) return refused(packer, context.kind, out.action);

  Data packet = Packer::start(kqmxJYData);
  putBytes(packet, qmxencodeddata(block, context.random));
  packer.finish(packet, kqmxJYData.size());
  if (packer.error() != qmxRequestError::None) return refused(packer, context.kind, out.action);
  out.bytes = std::move(packet);
  return out;
}

std::string qmxSendTraceLine(int kind, int action, int64_t result, size_t length, bool reSend) {
  const char* pattern = result != 0 ? "%0X=发送功能号:%d=%ld sendLen=%ld,%@" : "%0X=未发送成功 功能号:%d=%ld sendLen=%ld,%@";
  return platform::format(pattern, kind, action, result, length, reSend ? "可重发" : "不可重发");
}

void qmxTraceSendResult(int kind, int action, int64_t result, size_t length, bool reSend) {
  if (g_qmxLogLevel.load() & 0x04) qmxConsoleLog(qmxSendTraceLine(kind, action, result, length, reSend));
}
