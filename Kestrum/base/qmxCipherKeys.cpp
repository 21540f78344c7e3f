#include "Kestrum/base/qmxCipherKeys.h"

#include <algorithm>
#include <charconv>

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

}  // namespace

std::string qmxCipherSettingValue(const qmxCipherSetting& setting) {
  return qmxAppSysValueWithDefault(setting.key, setting.defaultValue);
}

std::string qmxCipherKeyA() { return qmxCipherSettingValue(qmxCipherSettings::kKeyA); }
std::string qmxCipherKeyB() { return qmxCipherSettingValue(qmxCipherSettings::kKeyB); }
std::string qmxTextDesKey() { return qmxCipherSettingValue(qmxCipherSettings::kTextKey); }

std::optional<qmxFramedPacketKey> qmxFramedKeyForSending() {
  return framedKey(qmxCipherSettings::kPacketKeyEnc, qmxCipherSettings::kPacketPosEnc);
}

std::optional<qmxFramedPacketKey> qmxFramedKeyForReceiving() {
  return framedKey(qmxCipherSettings::kPacketKeyDec, qmxCipherSettings::kPacketPosDec);
}

std::optional<std::string> qmxPlainKeyForSending() { return plainKey(qmxCipherSettings::kPacketKeyEnc2011); }
std::optional<std::string> qmxPlainKeyForReceiving() { return plainKey(qmxCipherSettings::kPacketKeyDec2011); }
