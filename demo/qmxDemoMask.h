#pragma once
// Answers the transcript prints, with their secret fields masked as the system's traces
// mask them (Token, UserPwd, jymm and the like, at any depth).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Kestrum/qmxSocket/qmxTraceMask.h"

namespace qmxDemoMaskDetail {

inline void mask(nlohmann::ordered_json& json) {
  if (json.is_object()) {
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (qmxIsSecretKey(it.key())) {
        it.value() = std::string(kqmxMaskedValue);
      } else {
        mask(it.value());
      }
    }
  } else if (json.is_array()) {
    for (auto& item : json) mask(item);
  }
}

}  // namespace qmxDemoMaskDetail

// A JSON text with every secret value replaced by "******"; a text that is not JSON comes
// back as it is.
inline std::string qmxDemoMaskedJson(std::string_view text) {
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_structured()) return std::string(text);
  qmxDemoMaskDetail::mask(json);
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
