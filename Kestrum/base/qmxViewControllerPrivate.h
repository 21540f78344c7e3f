#pragma once
// The screen record attached to every screen: a show type, a show kind, a trading-login
// mark and a trace name, kept as texts in the screen's attached-value map for the life
// of the screen; and the hook for hiding toolbars when a screen is pushed. The screen
// comes first. Main thread only.
//
// Show types with a meaning of their own, by the number their text begins with: -3 marks
// the root screen (never listed as pushed), -1 matches no type, 0 and -2 match every type;
// no type at all counts as 0. Other show types, words included ("Buy"), compare as texts,
// ignoring letter case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/ui/ViewController.h"

inline constexpr int32_t kQmxVcShowTypeRoot = -3;

// Stores the "%@" text of the value (nothing gives "(null)").
void setVcShowType(platform::ViewController& screen, const platform::Value& type);
std::optional<std::string> getVcShowType(const platform::ViewController& screen);
void setVcShowKind(platform::ViewController& screen, int32_t kind);
// 0 when never set.
int32_t getVcShowKind(const platform::ViewController& screen);
void setQmxTradeLoginSign(platform::ViewController& screen, int32_t sign);
int32_t getQmxTradeLoginSign(const platform::ViewController& screen);
void setQmxVcTraceName(platform::ViewController& screen, const platform::Value& name);
std::optional<std::string> getQmxVcTraceName(const platform::ViewController& screen);

// Does the screen belong to the kind and the type? The kinds must be equal; then a type
// of -1 on either side never matches, 0 or -2 on either side (or a screen without show
// type, or an empty type) always matches, and other types match when equal ignoring
// letter case.
bool isKindofVcKind(const platform::ViewController& screen, int32_t kind, std::string_view type);

// Sets the platform's hide-bottom-bar-when-pushed switch, then calls SetToolbarHiddens.
void SetHidesBottomBarWhenPushed(platform::ViewController& screen, bool hides);
// Does nothing of its own: a screen class that hides its toolbars adds the method
// "SetToolbarHiddens:" by name, and this calls it with the flag.
void SetToolbarHiddens(platform::ViewController& screen, bool hides);
