#pragma once
// Request packets: the bytes a data socket writes for one request dictionary. Packing is
// kept apart from the socket: these functions take the dictionary and return the packet;
// the socket hands it to its transport.
//
// Protocol 2013 (R = request key bytes, L = pass-through bytes). Little-endian.
// offset    size  field    meaning
//      0       2  marker   DD 07
//      2       4  N        bytes after this field (packet length - 6)
//      6       2  action   "Action" (any case), or the first defaults entry; 16 bits
//      8       2  zero     00 00
//     10       2  R        request key length, <= 65535
//     12       R  key      "ReqNo" (any case) as UTF-8; R = 0 when absent or empty
//   12+R       2  L        pass-through length, <= 65535
//   14+R       L  block    the last pass-through block answered on this kind
// 14+R+L       4  P        body length before compression; 0 when not compressed
// 18+R+L       -  body     field pairs, compressed (zlib, level 1) when longer than 512
//                          bytes and smaller that way, then ciphered (framed cipher: 10
//                          bytes more; a request without fields carries just those 10)
// Field pair, one per dictionary entry in its order, reserved keys left out:
//      0       2  K        name length, <= 65535
//      2       K  name     UTF-8
//    2+K       4  V        value length
//    6+K       V  value    a text as UTF-8 up to its first zero byte; data as it is;
//                          any other kind of value: V = 0
// Example (cipher header fixed): "Action"="1", "ReqNo"="k", "a"="1", pass-through block AA BB:
//   DD 07 | 21 00 00 00 | 01 00 | 00 00 | 01 00 | 6B | 02 00 AA BB | 00 00 00 00 |
//   cipher(01 00 61 01 00 00 00 31)   (8 plain bytes become 18 ciphered ones)
// Full heartbeat (action 46, no fields, block AA BB, cipher header 42 43 44 45):
//   DD 07 | 18 00 00 00 | 2E 00 | 00 00 | 00 00 | 02 00 AA BB | 00 00 00 00 |
//   42 43 44 45 D9 00 00 6C 8F E1   (the empty body's frame: CRC 0 under masks 217 108 143 225)
// Short heartbeat (action 46 when g_newHeartBeat is 1): DD 07 02 00 00 00 2E 00: no key,
// no block, no body, never kept for resending.
//
// Protocol 2011:
//      0       2  marker   DB 07
//      2       4  N        packet length - 6
//      6       -  cipher of: action (2) | for each name of the field list, in order:
//                 V (4) | value (V), texts and data as above; any other value, or a
//                 reference to an unknown name, puts nothing at all
// Example: empty field list: cipher(01 00 00 00 00 00) for action 1 (one empty value).
//
// Reserved keys (any case) are never sent as 2013 fields: "ReqNo", "Action",
// "IntactToServer", "qmxIphoneReSend", "QMXREQUESTPARAM", "QMXREQUESTURL", "QMXREQUESTCRC".
// A text value "($name)" is a whole-value reference: the value named is sent instead and
// also stored in the dictionary under the field's own key. A 2013 reference to an unknown
// name is sent as written.
//
// What the data socket does with a packet (its send steps):
//   1. connection type 0, or an empty packet: result 0, nothing else;
//   2. tag = its qmxSendTag::advance();
//   3. HTTP mode: the tag when the HTTP request was made, else 0; nothing is kept;
//   4. socket mode: its onSendHostData(packet, tag) (tag or 0), and when reSend is set,
//      qmxKeptPackage::keep(packet, tag) whatever that returned;
//   5. qmxTraceSendResult(kind, action, result, packet length, reSend).
// A refused packet (error set, empty bytes) is result 0: the refusal is already logged.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrum/base/qmxCipher.h"
#include "platform/core/Value.h"

class qmxPassThroughTable;

// Resolves the name of a whole-value reference "($name)"; nullopt when it names nothing.
using qmxReferenceLookup = std::function<std::optional<platform::Value>(std::string_view name)>;

struct qmxRequestContext {
  int kind = 0;                                 // the socket's server kind: pass-through block, traces
  qmxPassThroughTable* passThrough = nullptr;   // nullptr: the process-wide table
  qmxRandomSource random;                       // cipher header bytes; empty: the kernel's generator
  qmxReferenceLookup references;                // empty: the request dictionary (exact key, then any case)
};

enum class qmxRequestError {
  None,                // the packet is built
  NameTooLong,         // a field name does not fit its 2-byte length
  KeyTooLong,          // the request key does not fit its 2-byte length
  PassThroughTooLong,  // the pass-through block does not fit its 2-byte length
  ValueTooLong,        // a value does not fit its 4-byte length
  PacketTooLong,       // the body or the whole packet does not fit a 4-byte length
};

struct qmxRequestPacket {
  qmxRequestError error = qmxRequestError::None;
  platform::Data bytes;  // the packet; empty when refused
  uint16_t action = 0;
  bool reSend = false;   // "qmxIphoneReSend" is a text whose number is above 0
};

// By g_nqmxProtocol: 2013, or 2011 for any other value. The dictionary is changed where a
// reference is replaced (and, under 2011, by the "HsString" text).
qmxRequestPacket qmxPackRequest(std::string_view fieldList, std::string_view defaults, platform::Dictionary& dict,
                                const qmxRequestContext& context = {});
// The 2013 layout. `defaults` are "|"-separated values for missing fields by position.
// With log bit 4 the dictionary is traced with its secrets masked.
qmxRequestPacket qmxPackJY2013Request(std::string_view defaults, platform::Dictionary& dict,
                                      const qmxRequestContext& context = {});
// The 2011 layout over the "|"-separated field list. When the dictionary has no non-empty
// "HsString", one is built from its other entries and stored in it.
qmxRequestPacket qmxPackJY2011Request(std::string_view fieldList, std::string_view defaults, platform::Dictionary& dict,
                                      const qmxRequestContext& context = {});

// The console line after a hand-over (log bit 4); `result` is the tag or 0.
std::string qmxSendTraceLine(int kind, int action, int64_t result, size_t length, bool reSend);
void qmxTraceSendResult(int kind, int action, int64_t result, size_t length, bool reSend);
