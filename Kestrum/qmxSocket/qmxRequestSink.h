#pragma once
// A channel as the parsed answer's log upload sees it: something that sends a request
// dictionary under an action to one server kind and names itself as the requester of
// the keys it is given. The channel of each kind implements this and the channel registry
// registers a provider, so the answer parser does not depend on the channel code.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/core/Value.h"

namespace platform {
class Object;
}

class qmxRequestSink {
 public:
  // The shared channel of a server kind (1 quotes, 2 trading, ...), created when missing.
  using Provider = std::function<std::shared_ptr<qmxRequestSink>(int kind)>;

  virtual ~qmxRequestSink() = default;

  // The object whose id goes into the request keys of requests sent through this sink.
  virtual const platform::Object* requesterObject() const = 0;
  // Packs and sends the request under the action; the send tag, 0 when nothing was sent.
  virtual int64_t sendRequest(std::string_view action, platform::Dictionary& request) = 0;

  // The process-wide provider (an empty one unregisters); any thread may register or ask.
  static void setShareProvider(Provider provider);
  // The provider's sink of the kind; null when none is registered.
  static std::shared_ptr<qmxRequestSink> getShareSink(int kind);
};
