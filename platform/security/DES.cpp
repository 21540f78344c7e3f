/*
 * Enciphers and deciphers byte strings with nettle's DES, each 8-byte block on its own, padding on
 * the way in and checking and stripping that padding on the way out.
 */
#include "platform/security/DES.h"

#include <nettle/des.h>

#include <cstddef>

namespace platform {

namespace {

des_ctx makeContext(const DES::Key& key) {
  des_ctx ctx;
  // The result only flags weak keys; such keys still encipher, and stored data may use one.
  (void)des_set_key(&ctx, key.data());
  return ctx;
}

}  // namespace

Data DES::encrypt(std::span<const uint8_t> plain, const Key& key) {
  // From 1 to 8, never 0: 13 bytes get three bytes of value 3, and 16 bytes get a whole block of
  // 8s.
  const size_t pad = kBlockSize - plain.size() % kBlockSize;
  Data out(plain.begin(), plain.end());
  out.insert(out.end(), pad, static_cast<uint8_t>(pad));
  des_ctx ctx = makeContext(key);
  des_encrypt(&ctx, out.size(), out.data(), out.data());
  return out;
}

std::optional<Data> DES::decrypt(std::span<const uint8_t> cipher, const Key& key) {
  if (cipher.empty() || cipher.size() % kBlockSize != 0) {
    return std::nullopt;
  }
  Data out(cipher.size());
  des_ctx ctx = makeContext(key);
  des_decrypt(&ctx, cipher.size(), out.data(), cipher.data());
  const size_t pad = out.back();
  // Keeps the loop's start from wrapping below zero, as out holds at least 8 bytes here.
  if (pad == 0 || pad > kBlockSize) {
    return std::nullopt;
  }
  for (size_t i = out.size() - pad; i < out.size(); ++i) {
    if (out[i] != pad) {
      return std::nullopt;
    }
  }
  out.erase(out.end() - static_cast<std::ptrdiff_t>(pad), out.end());
  return out;
}

}  // namespace platform
