#pragma once
// The system's ciphers: its own byte stream cipher, the trading-packet body cipher built on
// it, the file cipher with key B, and DES for texts. Keys come from qmxCipherKeys.h.
//
// Stream cipher (DesConvert): an RC4-like keystream whose initial table holds 1..256 instead
// of 0..255; output = input XOR keystream, so applying it twice with one key restores.
//
// Framed packet body: what the body cipher makes of n plain bytes when the framed mode is on
// (g_bqmxEncode set or g_nqmxProtocol 2013). n + 10 bytes; c0..c3 are the bytes of the
// CRC-32 of the ciphertext, least significant first; nib() swaps the two nibbles of a byte;
// M1..M4 are the configured masks.
// offset  size  field       meaning
//      0     4  H0..H3      random header bytes 1..255; each is also written into the
//                           32-digit working key at its configured key position
//      4     1  K0          c0 XOR M1
//      5     1  K1          nib(c1)
//      6     1  K2          nib(c2)
//      7     n  ciphertext  stream cipher of the body under the working key
//  7 + n     1  R0          c1 XOR M2
//  8 + n     1  R1          c2 XOR M3
//  9 + n     1  R2          c3 XOR M4
// The receiver checks K1/K2 against R0/R1 first, then all four CRC bytes, and only then
// deciphers. A header byte of 0 is refused: it cannot come from a sender.
// Example (masks 217 108 143 225): a ciphertext whose CRC-32 is 0x12345678 gives
// K0..K2 = A1 65 43 and R0..R2 = 3A BB F3.
//
// Plain packet body (the other mode): the stream cipher of the body under the 8-digit key,
// same length, nothing added and nothing checked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Kestrum/base/qmxCipherKeys.h"
#include "platform/core/Value.h"

inline constexpr size_t kqmxPacketHeaderBytes = 4;
inline constexpr size_t kqmxPacketCheckBytes = 3;
inline constexpr size_t kqmxPacketTrailerBytes = 3;
inline constexpr size_t kqmxPacketOverhead = kqmxPacketHeaderBytes + kqmxPacketCheckBytes + kqmxPacketTrailerBytes;

// The stream cipher with a key of explicit length, so a key holding any byte keeps its
// length. Writes `length` bytes of output (input and output may be the same buffer).
// False, with nothing written, for an empty key or missing buffers.
bool DesConvert(const uint8_t* key, size_t keyLength, const uint8_t* input, uint8_t* output, size_t length);
// The same with a zero-terminated key text.
bool DesConvert(const char* key, const uint8_t* input, uint8_t* output, size_t length);

// The exported callable holding the stream cipher; the packet body cipher calls it.
using qmxStreamCipherRoutine = bool (*)(const uint8_t* key, size_t keyLength, const uint8_t* input,
                                        uint8_t* output, size_t length);
extern const qmxStreamCipherRoutine dataEncoded;

// A uniform random 32-bit number per call; the framed encoder draws one per header byte.
using qmxRandomSource = std::function<std::optional<uint32_t>()>;

// The packet body cipher in the mode the globals select, with the configured keys. Empty
// input, a malformed key setting or a failed random source give empty data.
// `random` defaults to the kernel's generator; tests pass a fixed sequence.
platform::Data qmxencodeddata(std::span<const uint8_t> data, const qmxRandomSource& random = {});
// Nothing for no bytes, a framed body of 10 bytes or less, a zero header byte, a failed
// check or a malformed key setting.
std::optional<platform::Data> qmxdecodeddata(const uint8_t* bytes, size_t length);
// As qmxdecodeddata, the plain bytes appended to `out`, which a caller reuses to spare a copy.
// False, with `out` as it was, where qmxdecodeddata gives nothing or no bytes.
bool qmxdecodeddataAppend(const uint8_t* bytes, size_t length, platform::Data& out);
// As qmxdecodeddata, deciphered where the bytes lie: the plain bytes start at bytes[0] and
// their count is returned (the rest of the span is left over). Nothing, with the bytes
// untouched, where qmxdecodeddata gives nothing or no bytes.
std::optional<size_t> qmxdecodeddataInPlace(std::span<uint8_t> bytes);

// The framed mode with explicit key material (the simulated broker uses it with the keys of
// the opposite direction). Empty input gives the 10-byte frame of an empty body. A key
// with a position outside it gives nothing either way.
platform::Data qmxFramedEncode(std::span<const uint8_t> body, const qmxFramedPacketKey& key,
                               const qmxRandomSource& random = {});
std::optional<platform::Data> qmxFramedDecode(std::span<const uint8_t> frame, const qmxFramedPacketKey& key);

// The file cipher: the stream cipher under key B, same length; applying it twice restores.
// (The text envelope of the same name is qmxHttpPrivate::qmxEncryptData.)
platform::Data qmxEncryptData(std::span<const uint8_t> data);

// Single DES, ECB, PKCS#7 padding, with the first 8 bytes of the key's UTF-8 (zero-padded).
// Nothing for a key over 32 bytes or any cipher failure.
std::optional<platform::Data> qmxDESEncrypt(std::span<const uint8_t> data, std::string_view key);
std::optional<platform::Data> qmxDESDecrypt(std::span<const uint8_t> data, std::string_view key);

// Base64 of the DES encryption of the text under the text key; "" for an empty text or on
// failure.
std::string base64StringFromText(std::string_view text);
// The text back; "" when the decoded or decrypted data is empty or invalid.
std::string textFromBase64String(std::string_view base64);
