#pragma once
// Masking of secrets in traces. A value is secret when its key contains "password", "pwd",
// "token", "signature" or "mobile" in any case, or when it was substituted for a "($name)"
// reference (the caller lists those keys). Traces show "******" in its place.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

inline constexpr std::string_view kqmxMaskedValue = "******";

bool qmxIsSecretKey(std::string_view key);

// A copy for tracing: secret values (also inside nested dictionaries and arrays, and the
// "key=value" lines of an "HsString" text) are replaced by kqmxMaskedValue; the keys named in
// `substitutedKeys` are masked whatever their name. The dictionary itself is not changed.
platform::Dictionary qmxMaskedForTrace(const platform::Dictionary& dict,
                                       const std::vector<std::string>& substitutedKeys = {});
