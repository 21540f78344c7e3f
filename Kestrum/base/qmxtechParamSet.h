#pragma once
// qmxtechParamSet: the parameter set of one technical indicator, as the chart screens draw
// it and the chart settings save it.
//
// Dictionary form (GetJsonData / setJsonData):
//   "kindName"  text; left out when the set has no name
//   "valueNums" text "%d"
//   "ayNames"   list of texts
//   "ayParams"  list of numbers

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

class qmxtechParamSet {
 public:
  qmxtechParamSet() = default;
  qmxtechParamSet(std::string kindName, int32_t valueNums, std::vector<std::string> ayNames, std::vector<int> ayParams);
  qmxtechParamSet(const qmxtechParamSet&) = delete;
  qmxtechParamSet& operator=(const qmxtechParamSet&) = delete;

  // Title format with one "%d" per parameter shown ("MA(%d,%d,%d)"); "" is no name.
  const std::string& kindName() const { return kindName_; }
  void setKindName(std::string name) { kindName_ = std::move(name); }
  // Number of lines the indicator shows.
  int32_t valueNums() const { return valueNums_; }
  void setValueNums(int32_t n) { valueNums_ = n; }
  // Label of each line: a fixed text, a format with one "%d", or a single blank.
  const std::vector<std::string>& ayNames() const { return ayNames_; }
  void setAyNames(std::vector<std::string> names) { ayNames_ = std::move(names); }
  const std::vector<int>& ayParams() const { return ayParams_; }
  void setAyParams(std::vector<int> params) { ayParams_ = std::move(params); }

  // A new dictionary form of the set.
  platform::Dictionary GetJsonData() const;
  // Replaces the contents from a dictionary form; an empty one changes nothing. Names are
  // the texts of the elements, parameters their leading integers; "valueNums" changes only
  // when it holds a number.
  void setJsonData(const platform::Dictionary& dict);

 private:
  std::string kindName_;
  int32_t valueNums_ = 0;
  std::vector<std::string> ayNames_;
  std::vector<int> ayParams_;
};

// The integer a saved setting holds: the leading integer of a non-empty text, or the value
// of a number or boolean (files edited by hand); nothing for anything else. Settings are
// written as texts, so both read back alike.
std::optional<int32_t> qmxSavedInteger(const platform::Value* value);
