/*
 * Converts an indicator's parameter set to and from its saved dictionary. The count is written as
 * text and read back through qmxSavedInteger, which takes texts and numbers alike.
 */
#include "Kestrum/base/qmxtechParamSet.h"

#include "platform/core/Text.h"

using platform::Array;
using platform::Dictionary;
using platform::Value;

std::optional<int32_t> qmxSavedInteger(const Value* value) {
  if (!value) return std::nullopt;
  if (const std::string* text = value->asString()) {
    // An empty text counts as nothing saved, so setJsonData keeps the count it has.
    if (text->empty()) return std::nullopt;
    return value->intValue();
  }
  if (value->isNumber()) return value->intValue();
  return std::nullopt;
}

qmxtechParamSet::qmxtechParamSet(std::string kindName, int32_t valueNums, std::vector<std::string> ayNames,
                                 std::vector<int> ayParams)
    : kindName_(std::move(kindName)), valueNums_(valueNums), ayNames_(std::move(ayNames)),
      ayParams_(std::move(ayParams)) {}

Dictionary qmxtechParamSet::GetJsonData() const {
  Dictionary dict;
  if (!kindName_.empty()) dict.set("kindName", kindName_);
  dict.set("valueNums", platform::format("%d", valueNums_));
  Array names;
  for (const std::string& name : ayNames_) names.push_back(name);
  dict.set("ayNames", std::move(names));
  Array params;
  for (int param : ayParams_) params.push_back(param);
  dict.set("ayParams", std::move(params));
  return dict;
}

void qmxtechParamSet::setJsonData(const Dictionary& dict) {
  if (dict.empty()) return;
  const Value* name = dict.find("kindName");
  // GetJsonData leaves out an empty name, so a missing key has to clear the old name here.
  kindName_ = name && name->isString() ? *name->asString() : std::string();

  // Cleared before the lookup: a missing or wrongly typed list leaves the set without names, not
  // with the old ones.
  ayNames_.clear();
  if (const Value* names = dict.find("ayNames"); names && names->isArray()) {
    for (const Value& n : *names->asArray()) ayNames_.push_back(n.isString() ? *n.asString() : n.description());
  }
  ayParams_.clear();
  if (const Value* params = dict.find("ayParams"); params && params->isArray()) {
    for (const Value& p : *params->asArray()) ayParams_.push_back(p.intValue());
  }
  // Unlike the lists, the count survives an unusable entry: a set holding 3 that loads "" stays at
  // 3.
  if (std::optional<int32_t> n = qmxSavedInteger(dict.find("valueNums"))) valueNums_ = *n;
}
