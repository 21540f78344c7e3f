/*
 * Reads the key settings as text and turns them into checked key material. fromSettings parses the
 * masks first, since both framed keys carry them, then the two framed keys and the two plain ones;
 * a single malformed value leaves the whole result empty. valid applies the same digit and
 * position rules to a BrokerKeys from elsewhere, such as one filled in by a caller. The helpers
 * keep no state.
 */
#include "tools/broker-sim/BrokerKeys.h"

#include <charconv>
#include <string_view>

#include "Kestrum/base/qmxCipherKeys.h"
#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {
namespace {

// The key settings of the "qmxappsys" table a deployment shares with its servers, and the
// values shipped for them. The server keeps its own list: the client's reading of the same
// table is what a test compares it with.
struct KeySetting {
  std::string_view key;
  std::string_view shipped;
};
constexpr KeySetting kRequestKey{"qmxapp_packetkey_enc", "06105102948049127016908005453885"};
constexpr KeySetting kAnswerKey{"qmxapp_packetkey_dec", "66291860601909115533490612484932"};
constexpr KeySetting kPlainRequestKey{"qmxapp_packetkey_enc2011", "84438746"};
constexpr KeySetting kPlainAnswerKey{"qmxapp_packetkey_dec2011", "34458888"};
constexpr KeySetting kRequestPositions{"qmxapp_packetpos_enc", "4,8,24,25"};
constexpr KeySetting kAnswerPositions{"qmxapp_packetpos_dec", "27,2,29,28"};
// The order counts: entry i becomes masks[i], so the first is M1.
constexpr KeySetting kMasks[] = {{"qmxapp_packetmask1", "217"},
                                 {"qmxapp_packetmask2", "108"},
                                 {"qmxapp_packetmask3", "143"},
                                 {"qmxapp_packetmask4", "225"}};

// The configured value, read from the same table the client reads.
std::string valueOf(const KeySetting& setting) {
  return qmxCipherSettingValue(qmxCipherSetting{setting.key, setting.shipped});
}

// The length must match exactly and leading zeros count, because a key is a string of digit
// characters and not a number.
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
  // from_chars takes no plus or minus here and stops at the first non-digit, so the end test
  // refuses "12x"; with max 255, "256" fails the range test, and blanks alone count as empty.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return static_cast<uint8_t>(value);
}

std::optional<std::array<uint8_t, 4>> positions(std::string_view text) {
  std::array<uint8_t, 4> out{};
  size_t count = 0;
  while (true) {
    const size_t comma = text.find(',');
    // Refuses a fifth entry before it could be stored past the array; "1,2,3,4," fails here too,
    // on its empty last entry.
    if (count == out.size()) return std::nullopt;
    auto value = number(text.substr(0, comma), kFramedKeyDigits - 1);
    if (!value) return std::nullopt;
    // Two of H0..H3 at one place would overwrite each other in the working key.
    for (size_t i = 0; i < count; ++i)
      if (out[i] == *value) return std::nullopt;
    out[count++] = *value;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // A shorter list such as "5,6" leaves the loop with count 2.
  if (count != out.size()) return std::nullopt;
  return out;
}

std::optional<FramedKey> framed(const KeySetting& key, const KeySetting& pos, const std::array<uint8_t, 4>& masks) {
  const std::string digits = valueOf(key);
  if (!isDigits(digits, kFramedKeyDigits)) return std::nullopt;
  auto places = positions(valueOf(pos));
  if (!places) return std::nullopt;
  FramedKey out;
  // Keeps the character code, not the digit's value: '7' is stored as 0x37.
  for (size_t i = 0; i < kFramedKeyDigits; ++i) out.digits[i] = static_cast<uint8_t>(digits[i]);
  out.positions = *places;
  out.masks = masks;
  return out;
}

}  // namespace

std::optional<BrokerKeys> BrokerKeys::fromSettings() {
  std::array<uint8_t, 4> masks{};
  for (size_t i = 0; i < masks.size(); ++i) {
    auto mask = number(valueOf(kMasks[i]), 255);
    if (!mask) return std::nullopt;
    masks[i] = *mask;
  }
  auto requests = framed(kRequestKey, kRequestPositions, masks);
  auto answers = framed(kAnswerKey, kAnswerPositions, masks);
  std::string plainRequests = valueOf(kPlainRequestKey);
  std::string plainAnswers = valueOf(kPlainAnswerKey);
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
  // The masks go unchecked because every uint8_t value is a possible mask.
  return framedValid(requests) && framedValid(answers) && isDigits(plainRequests, kPlainKeyDigits) &&
         isDigits(plainAnswers, kPlainKeyDigits);
}

}  // namespace brokersim
