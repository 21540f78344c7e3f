#pragma once
// Masking of secrets in traces: the one rule every console and log trace follows. A value
// is secret when its key contains "password", "passwd", "pwd", "token", "signature",
// "mobile", "jymm" or "txmm" in any case, or when it was substituted for a "($name)"
// reference (the caller lists those keys; the same value is masked wherever else it appears
// in the traced dictionary, such as under the name it was taken from). Traces show "******"
// in its place.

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

// The JSON text of an answer's fields (qmxNewMSParse) for a trace, secret values masked.
std::string qmxMaskedAnswerText(const platform::Dictionary& answerFields);
// The JSON text of a page reply's object (a dictionary or array) for a trace, secret values
// masked at any depth; "" for anything else.
std::string qmxMaskedJsonText(const platform::Value& object);
