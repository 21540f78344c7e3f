/*
 * Makes masked copies of dictionaries and turns them into trace text, leaving the originals
 * untouched. A caller's dictionary first yields the set of substituted keys and texts; a recursive
 * walk then carries that set down through nested dictionaries and arrays. Secrecy is decided where
 * a dictionary pairs a key with its value, and inside the lines of an "HsString" text. The two
 * text functions mask first and build JSON afterwards, so the serialiser only sees the masked
 * copy.
 */
#include "Kestrum/qmxSocket/qmxTraceMask.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "platform/core/Text.h"

namespace {

// Matched as parts of a key, so "LoginPwd" is secret through "pwd", and a harmless "TokenCount" is
// masked as well. A word added here takes effect in every masking function below.
constexpr std::array<std::string_view, 8> kSecretWords{"password", "passwd", "pwd",  "token",
                                                       "signature", "mobile", "jymm", "txmm"};

// What is masked besides secret names: keys, and texts that were substituted anywhere.
struct Substituted {
  // Keys are compared exactly, case included, unlike the secret words.
  std::vector<std::string> keys;
  std::vector<std::string> values;

  bool names(std::string_view key) const { return std::find(keys.begin(), keys.end(), key) != keys.end(); }
  bool holds(std::string_view text) const {
    // Numbers, nulls and containers reach this as empty text, so without the empty test one empty
    // entry in the list would mask them all.
    return !text.empty() && std::find(values.begin(), values.end(), text) != values.end();
  }
};

// The view points into the value's own storage and is valid only as long as that value. Text and
// raw data with the same bytes compare equal; other types give an empty view.
std::string_view textOf(const platform::Value& value) {
  if (const std::string* text = value.asString()) return *text;
  if (const platform::Data* data = value.asData())
    return {reinterpret_cast<const char*>(data->data()), data->size()};
  return {};
}

// Declared ahead because it and maskedDictionary call each other for nested values.
platform::Value masked(const platform::Value& value, const Substituted& substituted);

// "\r\nkey=value\r\n" lines as the 2011 request writes them: a secret key's value is masked.
std::string maskedLines(std::string_view text, const Substituted& substituted) {
  std::vector<std::string> lines = platform::split(text, "\r\n");
  for (std::string& line : lines) {
    // Splitting at the first "=" puts the whole rest into the value: "token=ab=c" becomes
    // "token=******". Lines without "=" stay as they are, and joining with the same separator
    // keeps empty first and last lines.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string_view key = std::string_view(line).substr(0, eq);
    if (qmxIsSecretKey(key) || substituted.names(key) || substituted.holds(std::string_view(line).substr(eq + 1)))
      line = line.substr(0, eq + 1) + std::string(kqmxMaskedValue);
  }
  return platform::join(lines, "\r\n");
}

platform::Dictionary maskedDictionary(const platform::Dictionary& dict, const Substituted& substituted) {
  platform::Dictionary out;
  for (const auto& [key, value] : dict) {
    // The secrecy test comes first, so an "HsString" that is itself secret is masked whole instead
    // of line by line. A null under a secret name stays null, which shows in the trace that
    // nothing was sent, whereas a key listed as substituted is masked even when null.
    if (substituted.names(key) || (qmxIsSecretKey(key) && !value.isNull()) || substituted.holds(textOf(value)))
      out.set(key, platform::Value(kqmxMaskedValue));
    else if (value.isString() && platform::equalsIgnoringCase(key, "HsString"))
      out.set(key, maskedLines(*value.asString(), substituted));
    else
      out.set(key, masked(value, substituted));
  }
  return out;
}

platform::Value masked(const platform::Value& value, const Substituted& substituted) {
  // Containers are rebuilt as copies. An array has no keys to judge by and is walked to reach the
  // dictionaries inside it; a scalar is returned unchanged, as its key was already judged one
  // level up.
  if (const auto* dict = value.asDictionary()) return maskedDictionary(*dict, substituted);
  if (const auto* array = value.asArray()) {
    platform::Array out;
    out.reserve(array->size());
    for (const auto& element : *array) out.push_back(masked(element, substituted));
    return out;
  }
  return value;
}

// The type switch comes before each dereference, so the pointers the accessors return match the
// stored type. Types without a JSON counterpart, such as raw data, are written as their
// description text. The ordered JSON type keeps members in the order the dictionary yields them.
bool toJson(const platform::Value& value, nlohmann::ordered_json& out) {
  switch (value.type()) {
    case platform::Value::Type::Null: out = nullptr; return true;
    case platform::Value::Type::Bool: out = *value.asBool(); return true;
    case platform::Value::Type::Integer: out = *value.asInteger(); return true;
    case platform::Value::Type::Real: out = *value.asReal(); return true;
    case platform::Value::Type::String: out = *value.asString(); return true;
    case platform::Value::Type::Array:
      out = nlohmann::ordered_json::array();
      for (const auto& item : *value.asArray()) {
        nlohmann::ordered_json element;
        toJson(item, element);
        out.push_back(std::move(element));
      }
      return true;
    case platform::Value::Type::Dictionary:
      out = nlohmann::ordered_json::object();
      for (const auto& [key, item] : *value.asDictionary()) toJson(item, out[key]);
      return true;
    default: out = value.description(); return true;
  }
}

}  // namespace

bool qmxIsSecretKey(std::string_view key) {
  return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                     [key](std::string_view word) { return platform::containsIgnoringCase(key, word); });
}

platform::Dictionary qmxMaskedForTrace(const platform::Dictionary& dict, const std::vector<std::string>& substitutedKeys) {
  Substituted substituted;
  substituted.keys = substitutedKeys;
  // The log upload (action 41040) carries the login mobile number under "ImageUrl".
  const platform::Value* action = dict.find("Action");
  // Added to the local key list only. The loop below runs over the caller's keys, so the text
  // under "ImageUrl" is not searched for under other keys.
  if (action && action->intValue() == 41040) substituted.keys.push_back("ImageUrl");
  // Collects the texts to look for elsewhere. With "a" listed and both "a" and "b" holding "123",
  // "b" is masked too. The texts are copied, and the walk starts only once the list is complete,
  // so the order of keys in the dictionary does not matter.
  for (const std::string& key : substitutedKeys) {
    if (const platform::Value* value = dict.find(key); value && !textOf(*value).empty())
      substituted.values.emplace_back(textOf(*value));
  }
  return maskedDictionary(dict, substituted);
}

std::string qmxMaskedAnswerText(const platform::Dictionary& answerFields) {
  qmxNewMSParse masked;
  masked.setDictvalue(qmxMaskedForTrace(answerFields));
  return masked.GetJsonText().value_or("");
}

std::string qmxMaskedJsonText(const platform::Value& object) {
  // Scalars are refused because they have no key by which a secret could be recognised.
  if (!object.isDictionary() && !object.isArray()) return {};
  nlohmann::ordered_json json;
  toJson(masked(object, Substituted{}), json);
  try {
    // An indent of -1 gives a single line. The replace handler puts the Unicode replacement
    // character in place of invalid UTF-8, where the default handler would throw and the trace
    // would be lost.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const nlohmann::json::exception&) {
    return {};
  }
}
