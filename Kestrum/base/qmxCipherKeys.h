#pragma once
// Every key of the ciphers is a setting of the strings table "qmxappsys", so a deployment
// (and the trading servers it talks to) can configure its own; the defaults below are the
// shipped values and no other place holds them. The keys are parsed once per state of the
// tables (see qmxAppStringsGeneration) and kept; any load or reload of the tables takes
// effect at the next call, from any thread.
//
// The packet settings are shared with the trading servers: a server deciphers request
// bodies with the sending key and positions and enciphers answers with the receiving key
// and positions; the four masks serve both directions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct qmxCipherSetting {
  std::string_view key;           // the key in the table "qmxappsys"
  std::string_view defaultValue;  // used when the table lacks the key
};

namespace qmxCipherSettings {
// Stream cipher key A: 32 upper-case hex characters (web-data envelope, cached web files).
inline constexpr qmxCipherSetting kKeyA{"qmxapp_cipherkey_a", "7E0D58A6B4F19C2E80D7A3F6915BE4C0"};
// Stream cipher key B: 32 upper-case hex characters (file cipher of saved local files).
inline constexpr qmxCipherSetting kKeyB{"qmxapp_cipherkey_b", "9B3E71F08D26C5A4E19F07B3D85C62AE"};
// DES text key: only its first 8 bytes take effect.
inline constexpr qmxCipherSetting kTextKey{"qmxapp_textdeskey", "tqpwoerhgbvcmxu,jyoe"};
// Framed packet keys: exactly 32 decimal digits each.
inline constexpr qmxCipherSetting kPacketKeyEnc{"qmxapp_packetkey_enc", "06105102948049127016908005453885"};
inline constexpr qmxCipherSetting kPacketKeyDec{"qmxapp_packetkey_dec", "66291860601909115533490612484932"};
// Plain (2011) packet keys: exactly 8 decimal digits each.
inline constexpr qmxCipherSetting kPacketKeyEnc2011{"qmxapp_packetkey_enc2011", "84438746"};
inline constexpr qmxCipherSetting kPacketKeyDec2011{"qmxapp_packetkey_dec2011", "34458888"};
// Key positions of the header bytes H0..H3: four distinct decimal numbers 0..31 joined by ",".
inline constexpr qmxCipherSetting kPacketPosEnc{"qmxapp_packetpos_enc", "4,8,24,25"};
inline constexpr qmxCipherSetting kPacketPosDec{"qmxapp_packetpos_dec", "27,2,29,28"};
// Check-byte masks M1..M4: decimal numbers 0..255.
inline constexpr qmxCipherSetting kPacketMask1{"qmxapp_packetmask1", "217"};
inline constexpr qmxCipherSetting kPacketMask2{"qmxapp_packetmask2", "108"};
inline constexpr qmxCipherSetting kPacketMask3{"qmxapp_packetmask3", "143"};
inline constexpr qmxCipherSetting kPacketMask4{"qmxapp_packetmask4", "225"};

inline constexpr std::array<qmxCipherSetting, 13> kAll{
    kKeyA,         kKeyB,         kTextKey,      kPacketKeyEnc, kPacketKeyDec,
    kPacketKeyEnc2011, kPacketKeyDec2011, kPacketPosEnc, kPacketPosDec,
    kPacketMask1,  kPacketMask2,  kPacketMask3,  kPacketMask4};
}  // namespace qmxCipherSettings

// The key material of one direction of the framed packet cipher.
struct qmxFramedPacketKey {
  static constexpr size_t kKeyBytes = 32;
  std::array<uint8_t, kKeyBytes> digits{};  // the 32 digit characters
  std::array<uint8_t, 4> positions{};       // where H0..H3 go in the working key
  std::array<uint8_t, 4> masks{};           // M1..M4
};

// The configured value of a setting (its default when the table lacks it).
std::string qmxCipherSettingValue(const qmxCipherSetting& setting);

std::string qmxCipherKeyA();
std::string qmxCipherKeyB();
std::string qmxTextDesKey();

// Nothing when a setting of that direction is malformed (wrong length, a non-digit, positions
// not four distinct numbers 0..31, a mask outside 0..255): a guessed key would only produce
// packets the servers reject.
std::optional<qmxFramedPacketKey> qmxFramedKeyForSending();
std::optional<qmxFramedPacketKey> qmxFramedKeyForReceiving();
std::optional<std::string> qmxPlainKeyForSending();
std::optional<std::string> qmxPlainKeyForReceiving();
