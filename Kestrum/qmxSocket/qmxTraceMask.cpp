#include "Kestrum/qmxSocket/qmxTraceMask.h"

#include <algorithm>
#include <array>

#include "platform/core/Text.h"

namespace {

constexpr std::array<std::string_view, 5> kSecretWords{"password", "pwd", "token", "signature", "mobile"};

platform::Value masked(const platform::Value& value);

// "\r\nkey=value\r\n" lines as the 2011 request writes them: a secret key's value is masked.
std::string maskedLines(std::string_view text) {
  std::vector<std::string> lines = platform::split(text, "\r\n");
  for (std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && qmxIsSecretKey(std::string_view(line).substr(0, eq)))
      line = line.substr(0, eq + 1) + std::string(kqmxMaskedValue);
  }
  return platform::join(lines, "\r\n");
}

platform::Dictionary maskedDictionary(const platform::Dictionary& dict, const std::vector<std::string>& extra) {
  platform::Dictionary out;
  for (const auto& [key, value] : dict) {
    const bool listed = std::find(extra.begin(), extra.end(), key) != extra.end();
    if (listed || (qmxIsSecretKey(key) && !value.isNull()))
      out.set(key, platform::Value(kqmxMaskedValue));
    else if (value.isString() && platform::equalsIgnoringCase(key, "HsString"))
      out.set(key, maskedLines(*value.asString()));
    else
      out.set(key, masked(value));
  }
  return out;
}

platform::Value masked(const platform::Value& value) {
  if (const auto* dict = value.asDictionary()) return maskedDictionary(*dict, {});
  if (const auto* array = value.asArray()) {
    platform::Array out;
    out.reserve(array->size());
    for (const auto& element : *array) out.push_back(masked(element));
    return out;
  }
  return value;
}

}  // namespace

bool qmxIsSecretKey(std::string_view key) {
  return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                     [key](std::string_view word) { return platform::containsIgnoringCase(key, word); });
}

platform::Dictionary qmxMaskedForTrace(const platform::Dictionary& dict, const std::vector<std::string>& substitutedKeys) {
  // The log upload (action 41040) carries the login mobile number under "ImageUrl".
  const platform::Value* action = dict.find("Action");
  if (action && action->intValue() == 41040) {
    std::vector<std::string> extra = substitutedKeys;
    extra.push_back("ImageUrl");
    return maskedDictionary(dict, extra);
  }
  return maskedDictionary(dict, substitutedKeys);
}
