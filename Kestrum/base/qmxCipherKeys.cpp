#include "Kestrum/base/qmxCipherKeys.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>

#include "Kestrum/base/qmxAppStrings.h"
#include "platform/core/Text.h"

namespace {

bool allDigits(std::string_view text, size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole decimal number within 0..max; blanks around it are allowed.
std::optional<uint8_t> smallNumber(std::string_view text, unsigned max) {
  const std::string trimmed = platform::trimWhitespace(text);
  unsigned value = 0;
  const char* end = trimmed.data() + trimmed.size();
  auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
  if (trimmed.empty() || ec != std::errc() || ptr != end || value > max) return std::nullopt;
  return static_cast<uint8_t>(value);
}

std::optional<std::array<uint8_t, 4>> positionsFrom(const qmxCipherSetting& setting) {
  const auto pieces = platform::split(qmxCipherSettingValue(setting), ",");
  if (pieces.size() != 4) return std::nullopt;
  std::array<uint8_t, 4> positions{};
  for (size_t i = 0; i < 4; ++i) {
    auto position = smallNumber(pieces[i], qmxFramedPacketKey::kKeyBytes - 1);
    if (!position) return std::nullopt;
    positions[i] = *position;
  }
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 4; ++j)
      if (positions[i] == positions[j]) return std::nullopt;
  return positions;
}

std::optional<qmxFramedPacketKey> framedKey(const qmxCipherSetting& keySetting, const qmxCipherSetting& posSetting) {
  const std::string digits = qmxCipherSettingValue(keySetting);
  if (!allDigits(digits, qmxFramedPacketKey::kKeyBytes)) return std::nullopt;
  auto positions = positionsFrom(posSetting);
  if (!positions) return std::nullopt;
  qmxFramedPacketKey key;
  std::copy(digits.begin(), digits.end(), key.digits.begin());
  key.positions = *positions;
  const qmxCipherSetting* masks[] = {&qmxCipherSettings::kPacketMask1, &qmxCipherSettings::kPacketMask2,
                                     &qmxCipherSettings::kPacketMask3, &qmxCipherSettings::kPacketMask4};
  for (size_t i = 0; i < 4; ++i) {
    auto mask = smallNumber(qmxCipherSettingValue(*masks[i]), 255);
    if (!mask) return std::nullopt;
    key.masks[i] = *mask;
  }
  return key;
}

std::optional<std::string> plainKey(const qmxCipherSetting& setting) {
  std::string digits = qmxCipherSettingValue(setting);
  if (!allDigits(digits, 8)) return std::nullopt;
  return digits;
}

// What each key function gives, read from the settings now.
std::string readKeyA() { return qmxCipherSettingValue(qmxCipherSettings::kKeyA); }
std::string readKeyB() { return qmxCipherSettingValue(qmxCipherSettings::kKeyB); }
std::string readTextKey() { return qmxCipherSettingValue(qmxCipherSettings::kTextKey); }
std::optional<qmxFramedPacketKey> readFramedSending() {
  return framedKey(qmxCipherSettings::kPacketKeyEnc, qmxCipherSettings::kPacketPosEnc);
}
std::optional<qmxFramedPacketKey> readFramedReceiving() {
  return framedKey(qmxCipherSettings::kPacketKeyDec, qmxCipherSettings::kPacketPosDec);
}
std::optional<std::string> readPlainSending() { return plainKey(qmxCipherSettings::kPacketKeyEnc2011); }
std::optional<std::string> readPlainReceiving() { return plainKey(qmxCipherSettings::kPacketKeyDec2011); }

// Every key parsed from one state of the settings table. The packet cipher asks for its keys
// at every packet on several queues, so the parsing happens once per change of the tables.
struct ParsedKeys {
  uint64_t generation = 0;  // qmxAppStringsGeneration() read before the settings
  std::string keyA = readKeyA();
  std::string keyB = readKeyB();
  std::string textKey = readTextKey();
  std::optional<qmxFramedPacketKey> framedSending = readFramedSending();
  std::optional<qmxFramedPacketKey> framedReceiving = readFramedReceiving();
  std::optional<std::string> plainSending = readPlainSending();
  std::optional<std::string> plainReceiving = readPlainReceiving();
};

// Replaced whole, never changed in place, so readers on other queues need no lock.
std::atomic<std::shared_ptr<const ParsedKeys>> g_parsedKeys;

// Enough for any real reload; a storm of reloads costs one packet a key of mixed states at
// worst, never a stalled queue.
constexpr int kMaxParses = 8;

// The kept keys when they are current, else parsed now and kept; null while the table is
// missing: it is looked for at every lookup and may turn up without the generation moving,
// so the caller reads the one setting it needs, as without the keeping.
std::shared_ptr<const ParsedKeys> currentKeys() {
  uint64_t generation = qmxAppStringsGeneration();
  auto held = g_parsedKeys.load(std::memory_order_acquire);
  if (held && held->generation == generation) return held;
  std::shared_ptr<const ParsedKeys> fresh;
  // Parsed again while the tables change under the parse (a table found by it counts too),
  // so the keys come from one state of the tables.
  for (int parse = 0; parse < kMaxParses; ++parse) {
    if (!qmxAppStringBundle("qmxappsys")) return nullptr;
    fresh = std::make_shared<const ParsedKeys>(ParsedKeys{.generation = generation});
    const uint64_t after = qmxAppStringsGeneration();
    if (after == generation) break;
    generation = after;
  }
  g_parsedKeys.store(fresh, std::memory_order_release);
  return fresh;
}

template <typename T>
T keyOf(T ParsedKeys::*field, T (*read)()) {
  if (auto keys = currentKeys()) return (*keys).*field;
  return read();
}

}  // namespace

std::string qmxCipherSettingValue(const qmxCipherSetting& setting) {
  return qmxAppSysValueWithDefault(setting.key, setting.defaultValue);
}

std::string qmxCipherKeyA() { return keyOf(&ParsedKeys::keyA, readKeyA); }
std::string qmxCipherKeyB() { return keyOf(&ParsedKeys::keyB, readKeyB); }
std::string qmxTextDesKey() { return keyOf(&ParsedKeys::textKey, readTextKey); }

std::optional<qmxFramedPacketKey> qmxFramedKeyForSending() {
  return keyOf(&ParsedKeys::framedSending, readFramedSending);
}
std::optional<qmxFramedPacketKey> qmxFramedKeyForReceiving() {
  return keyOf(&ParsedKeys::framedReceiving, readFramedReceiving);
}
std::optional<std::string> qmxPlainKeyForSending() { return keyOf(&ParsedKeys::plainSending, readPlainSending); }
std::optional<std::string> qmxPlainKeyForReceiving() { return keyOf(&ParsedKeys::plainReceiving, readPlainReceiving); }
