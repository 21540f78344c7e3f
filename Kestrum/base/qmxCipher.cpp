#include "Kestrum/base/qmxCipher.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Kestrum/base/qmxCompress.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Text.h"
#include "platform/security/Base64.h"
#include "platform/security/ByteView.h"
#include "platform/security/DES.h"
#include "platform/security/SecureRandom.h"

namespace {

// The offsets of the framed body, from the byte table in the header.
constexpr size_t kCheckOffset = kqmxPacketHeaderBytes;
constexpr size_t kCipherOffset = kqmxPacketHeaderBytes + kqmxPacketCheckBytes;
constexpr size_t kMaxDesKeyBytes = 32;

constexpr std::array<uint8_t, 256> kStreamStartTable = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i + 1);
  return table;
}();

void consoleError(const std::string& line) {
  if (g_qmxLogLevel.load() & 0x02) std::fprintf(stderr, "%s\n", line.c_str());
}

uint8_t nibbleSwap(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

bool framedMode() { return g_bqmxEncode.load() || g_nqmxProtocol.load() == 2013; }

std::optional<platform::DES::Key> desKeyFrom(std::string_view key) {
  // Taking a longer key's first bytes would silently weaken it; refusing shows the mistake.
  if (key.size() > kMaxDesKeyBytes) return std::nullopt;
  platform::DES::Key desKey{};
  std::copy_n(key.begin(), std::min(key.size(), desKey.size()), desKey.begin());
  return desKey;
}

platform::Data streamWithKey(std::span<const uint8_t> data, std::string_view key) {
  platform::Data out(data.size());
  if (!dataEncoded(platform::byteView(key).data(), key.size(), data.data(), out.data(), data.size())) return {};
  return out;
}

}  // namespace

bool DesConvert(const uint8_t* key, size_t keyLength, const uint8_t* input, uint8_t* output, size_t length) {
  if (!key || keyLength == 0) return false;
  if (length == 0) return true;
  if (!input || !output) return false;
  // The table starts as 1..256, but every use of a value is taken mod 256, so bytes holding
  // 1..255, 0 give the same stream; byte arithmetic then wraps by itself.
  uint8_t s[256];
  std::memcpy(s, kStreamStartTable.data(), sizeof s);
  // The key repeated over the table's length, so the schedule below runs without a modulo.
  uint8_t expanded[256];
  const size_t firstRun = std::min<size_t>(keyLength, sizeof expanded);
  std::memcpy(expanded, key, firstRun);
  for (size_t filled = firstRun; filled < sizeof expanded; filled *= 2) {
    std::memcpy(expanded + filled, expanded, std::min(filled, sizeof expanded - filled));
  }
  uint8_t j = 0;
#pragma GCC unroll 8
  for (unsigned i = 0; i < 256; ++i) {
    const uint8_t si = s[i];
    j = static_cast<uint8_t>(j + si + expanded[i]);
    s[i] = s[j];
    s[j] = si;
  }
  // The stream index i runs 1..255, 0 and again; each run is a plain counted loop.
  j = 0;
  unsigned i = 1;
  size_t t = 0;
  while (t < length) {
    const size_t run = std::min<size_t>(length - t, 256 - i);
    const uint8_t* in = input + t;
    uint8_t* out = output + t;
#pragma GCC unroll 4
    for (size_t r = 0; r < run; ++r) {
      const uint8_t si = s[i + r];
      j = static_cast<uint8_t>(j + si);
      const uint8_t sj = s[j];
      s[i + r] = sj;
      s[j] = si;
      out[r] = static_cast<uint8_t>(in[r] ^ s[static_cast<uint8_t>(si + sj)]);
    }
    t += run;
    i = (i + run) & 0xFF;
  }
  return true;
}

bool DesConvert(const char* key, const uint8_t* input, uint8_t* output, size_t length) {
  if (!key) return false;
  return DesConvert(reinterpret_cast<const uint8_t*>(key), std::strlen(key), input, output, length);
}

const qmxStreamCipherRoutine dataEncoded =
    static_cast<bool (*)(const uint8_t*, size_t, const uint8_t*, uint8_t*, size_t)>(&DesConvert);

namespace {

bool positionsInsideKey(const qmxFramedPacketKey& key) {
  return std::all_of(key.positions.begin(), key.positions.end(),
                     [](uint8_t p) { return p < qmxFramedPacketKey::kKeyBytes; });
}

}  // namespace

platform::Data qmxFramedEncode(std::span<const uint8_t> body, const qmxFramedPacketKey& key,
                               const qmxRandomSource& random) {
  // An empty body gives the 10-byte frame of its header and checks (a 2013 request without
  // fields carries it); qmxencodeddata keeps giving nothing for no bytes.
  const size_t n = body.size();
  // A key built by hand may place a head byte outside it: refused, never written there.
  if (!positionsInsideKey(key)) return {};
  platform::Data out(n + kqmxPacketOverhead);
  // Explicit length: the header bytes go into the key and must never end it early.
  std::array<uint8_t, qmxFramedPacketKey::kKeyBytes> working = key.digits;
  // One kernel call for all header bytes: per-byte calls dominated small packets.
  std::array<uint32_t, kqmxPacketHeaderBytes> draws{};
  if (!random && !platform::SecureRandom::fill({reinterpret_cast<uint8_t*>(draws.data()), sizeof draws})) return {};
  for (size_t h = 0; h < kqmxPacketHeaderBytes; ++h) {
    const std::optional<uint32_t> r = random ? random() : std::optional<uint32_t>(draws[h]);
    if (!r) return {};
    const auto b = static_cast<uint8_t>(*r % 255 + 1);
    out[h] = b;
    working[key.positions[h]] = b;
  }
  uint8_t* cipher = out.data() + kCipherOffset;
  if (!dataEncoded(working.data(), working.size(), body.data(), cipher, n)) return {};
  const uint32_t crc = qmxCrc32({cipher, n});
  const auto c = [crc](int byte) { return static_cast<uint8_t>(crc >> (8 * byte)); };
  out[kCheckOffset] = c(0) ^ key.masks[0];
  out[kCheckOffset + 1] = nibbleSwap(c(1));
  out[kCheckOffset + 2] = nibbleSwap(c(2));
  out[kCipherOffset + n] = c(1) ^ key.masks[1];
  out[kCipherOffset + n + 1] = c(2) ^ key.masks[2];
  out[kCipherOffset + n + 2] = c(3) ^ key.masks[3];
  return out;
}

namespace {

// The working key of a framed packet whose checks hold; nothing (and a console line for a
// failed check) otherwise. Reads only the header, the checks and the cipher.
std::optional<std::array<uint8_t, qmxFramedPacketKey::kKeyBytes>> framedWorkingKey(std::span<const uint8_t> frame,
                                                                                   const qmxFramedPacketKey& key) {
  if (frame.size() <= kqmxPacketOverhead || !positionsInsideKey(key)) return std::nullopt;
  const size_t n = frame.size() - kqmxPacketOverhead;
  std::array<uint8_t, qmxFramedPacketKey::kKeyBytes> working = key.digits;
  for (size_t h = 0; h < kqmxPacketHeaderBytes; ++h) {
    // No sender writes 0; it would shorten the key at the peer that keeps keys as C strings.
    if (frame[h] == 0) return std::nullopt;
    working[key.positions[h]] = frame[h];
  }
  const uint8_t* cipher = frame.data() + kCipherOffset;
  const int x0 = frame[kCheckOffset] ^ key.masks[0];
  const int x1 = nibbleSwap(frame[kCheckOffset + 1]);
  const int x2 = nibbleSwap(frame[kCheckOffset + 2]);
  const int y1 = frame[kCipherOffset + n] ^ key.masks[1];
  const int y2 = frame[kCipherOffset + n + 1] ^ key.masks[2];
  const int y3 = frame[kCipherOffset + n + 2] ^ key.masks[3];
  if (x2 != y2 || x1 != y1) {
    consoleError(platform::format("%@ %d=%d %d=%d", "crc1不一致", x2, y2, x1, y1));
    return std::nullopt;
  }
  const uint32_t crc = qmxCrc32({cipher, n});
  const int c0 = crc & 0xFF, c1 = (crc >> 8) & 0xFF, c2 = (crc >> 16) & 0xFF, c3 = (crc >> 24) & 0xFF;
  if (c3 != y3 || c2 != y2 || c1 != y1 || c0 != x0) {
    consoleError(platform::format("%@ %d=%d %d=%d", "crc2不一致", c3, y3, c0, x0));
    return std::nullopt;
  }
  return working;
}

// qmxFramedDecode into the end of `out`; `out` as it was when the frame fails.
bool framedDecodeAppend(std::span<const uint8_t> frame, const qmxFramedPacketKey& key, platform::Data& out) {
  const auto working = framedWorkingKey(frame, key);
  if (!working) return false;
  const size_t n = frame.size() - kqmxPacketOverhead;
  const uint8_t* cipher = frame.data() + kCipherOffset;
  const size_t at = out.size();
  out.resize(at + n);
  if (!dataEncoded(working->data(), working->size(), cipher, out.data() + at, n)) {
    out.resize(at);
    return false;
  }
  return true;
}

}  // namespace

std::optional<platform::Data> qmxFramedDecode(std::span<const uint8_t> frame, const qmxFramedPacketKey& key) {
  platform::Data out;
  if (!framedDecodeAppend(frame, key, out)) return std::nullopt;
  return out;
}

platform::Data qmxencodeddata(std::span<const uint8_t> data, const qmxRandomSource& random) {
  if (data.empty()) return {};
  if (framedMode()) {
    const auto key = qmxFramedKeyForSending();
    return key ? qmxFramedEncode(data, *key, random) : platform::Data{};
  }
  const auto key = qmxPlainKeyForSending();
  return key ? streamWithKey(data, *key) : platform::Data{};
}

std::optional<platform::Data> qmxdecodeddata(const uint8_t* bytes, size_t length) {
  platform::Data out;
  if (!qmxdecodeddataAppend(bytes, length, out)) return std::nullopt;
  return out;
}

bool qmxdecodeddataAppend(const uint8_t* bytes, size_t length, platform::Data& out) {
  if (!bytes || length == 0) return false;
  const std::span<const uint8_t> frame(bytes, length);
  if (framedMode()) {
    const auto key = qmxFramedKeyForReceiving();
    return key && framedDecodeAppend(frame, *key, out);
  }
  // A plain key is always eight digits, so the stream cipher cannot refuse it.
  const auto key = qmxPlainKeyForReceiving();
  if (!key) return false;
  const size_t at = out.size();
  out.resize(at + length);
  if (!dataEncoded(platform::byteView(*key).data(), key->size(), bytes, out.data() + at, length)) {
    out.resize(at);
    return false;
  }
  return true;
}

std::optional<size_t> qmxdecodeddataInPlace(std::span<uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  if (framedMode()) {
    const auto key = qmxFramedKeyForReceiving();
    if (!key) return std::nullopt;
    // Header and checks are read before anything is written; the stream cipher then writes
    // each plain byte behind the cipher byte it has just read (it reads and writes in order,
    // never ahead), so the plain bytes can start where the header did.
    const auto working = framedWorkingKey(bytes, *key);
    if (!working) return std::nullopt;
    const size_t n = bytes.size() - kqmxPacketOverhead;
    if (!dataEncoded(working->data(), working->size(), bytes.data() + kCipherOffset, bytes.data(), n))
      return std::nullopt;
    return n;
  }
  const auto key = qmxPlainKeyForReceiving();
  if (!key) return std::nullopt;
  if (!dataEncoded(platform::byteView(*key).data(), key->size(), bytes.data(), bytes.data(), bytes.size()))
    return std::nullopt;
  return bytes.size();
}

platform::Data qmxEncryptData(std::span<const uint8_t> data) { return streamWithKey(data, qmxCipherKeyB()); }

std::optional<platform::Data> qmxDESEncrypt(std::span<const uint8_t> data, std::string_view key) {
  const auto desKey = desKeyFrom(key);
  if (!desKey) return std::nullopt;
  return platform::DES::encrypt(data, *desKey);
}

std::optional<platform::Data> qmxDESDecrypt(std::span<const uint8_t> data, std::string_view key) {
  const auto desKey = desKeyFrom(key);
  if (!desKey) return std::nullopt;
  return platform::DES::decrypt(data, *desKey);
}

std::string base64StringFromText(std::string_view text) {
  if (text.empty()) return {};
  const auto cipher = qmxDESEncrypt(platform::byteView(text), qmxTextDesKey());
  if (!cipher || cipher->empty()) return {};
  return platform::Base64::encode(*cipher);
}

std::string textFromBase64String(std::string_view base64) {
  const auto cipher = platform::Base64::decode(base64);
  if (!cipher || cipher->empty()) return {};
  const auto plain = qmxDESDecrypt(*cipher, qmxTextDesKey());
  if (!plain || plain->empty()) return {};
  return platform::stringFromUtf8(*plain).value_or(std::string());
}
