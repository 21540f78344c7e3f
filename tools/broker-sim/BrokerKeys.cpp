#include "tools/broker-sim/BrokerKeys.h"

#include <charconv>
#include <string_view>

#include "Kestrum/base/qmxCipherKeys.h"
#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {
namespace {

bool isDigits(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A whole decimal number 0..max, blanks around it allowed.
std::optional<uint8_t> number(std::string_view text, unsigned max) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return static_cast<uint8_t>(value);
}

std::optional<std::array<uint8_t, 4>> positions(std::string_view text) {
  std::array<uint8_t, 4> out{};
  size_t count = 0;
  while (true) {
    const size_t comma = text.find(',');
    if (count == out.size()) return std::nullopt;
    auto value = number(text.substr(0, comma), kFramedKeyDigits - 1);
    if (!value) return std::nullopt;
    for (size_t i = 0; i < count; ++i)
      if (out[i] == *value) return std::nullopt;
    out[count++] = *value;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count != out.size()) return std::nullopt;
  return out;
}

std::optional<FramedKey> framed(const qmxCipherSetting& key, const qmxCipherSetting& pos,
                                const std::array<uint8_t, 4>& masks) {
  const std::string digits = qmxCipherSettingValue(key);
  if (!isDigits(digits, kFramedKeyDigits)) return std::nullopt;
  auto places = positions(qmxCipherSettingValue(pos));
  if (!places) return std::nullopt;
  FramedKey out;
  for (size_t i = 0; i < kFramedKeyDigits; ++i) out.digits[i] = static_cast<uint8_t>(digits[i]);
  out.positions = *places;
  out.masks = masks;
  return out;
}

}  // namespace

std::optional<BrokerKeys> BrokerKeys::fromSettings() {
  namespace s = qmxCipherSettings;
  std::array<uint8_t, 4> masks{};
  const qmxCipherSetting* maskSettings[] = {&s::kPacketMask1, &s::kPacketMask2, &s::kPacketMask3, &s::kPacketMask4};
  for (size_t i = 0; i < masks.size(); ++i) {
    auto mask = number(qmxCipherSettingValue(*maskSettings[i]), 255);
    if (!mask) return std::nullopt;
    masks[i] = *mask;
  }
  auto requests = framed(s::kPacketKeyEnc, s::kPacketPosEnc, masks);
  auto answers = framed(s::kPacketKeyDec, s::kPacketPosDec, masks);
  std::string plainRequests = qmxCipherSettingValue(s::kPacketKeyEnc2011);
  std::string plainAnswers = qmxCipherSettingValue(s::kPacketKeyDec2011);
  if (!requests || !answers || !isDigits(plainRequests, kPlainKeyDigits) || !isDigits(plainAnswers, kPlainKeyDigits))
    return std::nullopt;
  return BrokerKeys{*requests, *answers, std::move(plainRequests), std::move(plainAnswers)};
}

bool BrokerKeys::valid() const {
  auto framedValid = [](const FramedKey& key) {
    const std::string_view digits(reinterpret_cast<const char*>(key.digits.data()), key.digits.size());
    if (!isDigits(digits, kFramedKeyDigits)) return false;
    for (size_t i = 0; i < key.positions.size(); ++i) {
      if (key.positions[i] >= kFramedKeyDigits) return false;
      for (size_t j = i + 1; j < key.positions.size(); ++j)
        if (key.positions[i] == key.positions[j]) return false;
    }
    return true;
  };
  return framedValid(requests) && framedValid(answers) && isDigits(plainRequests, kPlainKeyDigits) &&
         isDigits(plainAnswers, kPlainKeyDigits);
}

}  // namespace brokersim
