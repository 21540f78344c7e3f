#pragma once
// Where the parsed answer stores the tokens that answers carry: the shared value store of
// the local web bridge implements this and registers a provider for its shared instance.
// The answer parser only sees this interface, so it does not depend on the web bridge.

#include <functional>
#include <memory>
#include <string_view>

class qmxTokenSink {
 public:
  using Provider = std::function<std::shared_ptr<qmxTokenSink>()>;

  virtual ~qmxTokenSink() = default;

  // Stores the value under the key unchanged ("QMXTOKEN_<token kind>").
  virtual void setlocalValue(std::string_view key, std::string_view value) = 0;

  // The process-wide provider (an empty one unregisters). Called by the sink that owns the
  // shared instance, normally once at start-up; any thread may register or ask.
  static void setShareProvider(Provider provider);
  // The provider's sink; null when none is registered (a token then has nowhere to go).
  static std::shared_ptr<qmxTokenSink> getShareSink();
};
