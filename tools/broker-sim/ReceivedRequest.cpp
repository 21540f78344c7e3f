/*
 * Linear scans over one recorded request: each lookup returns a copy of the first match, so a
 * later field or header of the same name is reached only through the vectors themselves.
 */
#include "tools/broker-sim/ReceivedRequest.h"

#include "platform/core/Text.h"
#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {

bool ReceivedRequest::passThroughAsExpected() const {
  if (shortHeartbeat || protocol != kProtocol2013) return true;
  return passThrough == expectedPassThrough;
}

std::optional<std::string> ReceivedRequest::field(std::string_view name) const {
  for (const Field& f : fields)
    if (platform::equalsIgnoringCase(f.name, name)) return f.value;
  return std::nullopt;
}

std::optional<std::string> ReceivedRequest::httpHeader(std::string_view name) const {
  for (const auto& [key, value] : httpHeaders)
    if (platform::equalsIgnoringCase(key, name)) return value;
  return std::nullopt;
}

}  // namespace brokersim
