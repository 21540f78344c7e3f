// Feeds an arbitrary answer record to the parsed answer. Its field names are upper case,
// and its JSON view, when it has one, is valid JSON holding the same names.
//
// Input: the answer record (see qmxNewMSParse.h).

#include <cstddef>
#include <cstdint>
#include <span>

#include <nlohmann/json.hpp>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "fuzz/FuzzPieces.h"
#include "platform/core/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qmxLogLevel = 0;
  qmxNewMSParse answer;
  answer.setActionAns2013(std::span<const uint8_t>(data, size));
  for (const auto& [name, value] : answer.dictvalue()) {
    check(name == platform::toUpperAscii(name));
    check(value.isData() || value.isString());  // "ACTION" is kept as text
  }
  // The getters read any field without harm.
  answer.GetReqno();
  answer.GetErrorNo();
  answer.GetArrayByName("GRID0");

  const auto view = answer.GetJsonData();
  const auto text = answer.GetJsonText();
  check(view.has_value() == text.has_value());
  check(text.has_value() == !answer.dictvalue().empty());
  if (!text) return 0;
  const nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  check(!parsed.is_discarded() && parsed.is_object());
  check(parsed.size() == view->size());
  for (const auto& [name, value] : *view) check(parsed.contains(name));
  return 0;
}
