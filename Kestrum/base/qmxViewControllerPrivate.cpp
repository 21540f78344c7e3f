/*
 * Attaches small values to a screen as texts and reads them back as a text or an integer.
 * isKindofVcKind builds on two of them: the stored kind decides first, then the stored type is
 * weighed against the one asked for.
 */
#include "Kestrum/base/qmxViewControllerPrivate.h"

#include "Kestrum/base/qmxAttachedText.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

using platform::Value;
using platform::ViewController;

namespace {

constexpr std::string_view kShowTypeKey = "qmxPrivate.vcShowType";
constexpr std::string_view kShowKindKey = "qmxPrivate.vcShowKind";
constexpr std::string_view kTradeLoginKey = "qmxPrivate.qmxTradeLoginSign";
constexpr std::string_view kTraceNameKey = "qmxPrivate.qmxVcTraceName";

// The number a show type stands for: 0 for no type (empty), the leading integer of a text
// that begins with one (after blanks, an optional sign); nothing for a word such as "Buy".
// A word is no number, not 0: read as 0 it would match every type, and "Buy" would match
// "Sell".
std::optional<int32_t> typeNumber(std::string_view type) {
  // An absent type counts as 0, yet a text made only of blanks is no number and falls through to
  // the text comparison.
  if (type.empty()) return 0;
  const size_t at = type.find_first_not_of(" \t\n\r\v\f");
  if (at == std::string_view::npos) return std::nullopt;
  size_t digit = at;
  if (type[digit] == '+' || type[digit] == '-') ++digit;
  // A sign needs a digit right after it: "-" and "+-5" give nothing, while "-2x" passes and is
  // read as -2.
  if (digit >= type.size() || type[digit] < '0' || type[digit] > '9') return std::nullopt;
  return platform::intValue(type);
}

}  // namespace

void setVcShowType(ViewController& screen, const Value& type) {
  // Storing a nothing value is not the same as never storing one: "(null)" is a word to
  // typeNumber, so such a screen loses the match-all behaviour of an unset type.
  qmxAttachText(screen, kShowTypeKey, type.description());
}

std::optional<std::string> getVcShowType(const ViewController& screen) { return qmxAttachedText(screen, kShowTypeKey); }

void setVcShowKind(ViewController& screen, int32_t kind) { qmxAttachText(screen, kShowKindKey, std::to_string(kind)); }

int32_t getVcShowKind(const ViewController& screen) { return qmxAttachedInt(screen, kShowKindKey); }

void setQmxTradeLoginSign(ViewController& screen, int32_t sign) {
  qmxAttachText(screen, kTradeLoginKey, std::to_string(sign));
}

int32_t getQmxTradeLoginSign(const ViewController& screen) { return qmxAttachedInt(screen, kTradeLoginKey); }

void setQmxVcTraceName(ViewController& screen, const Value& name) {
  qmxAttachText(screen, kTraceNameKey, name.description());
}

std::optional<std::string> getQmxVcTraceName(const ViewController& screen) {
  return qmxAttachedText(screen, kTraceNameKey);
}

bool isKindofVcKind(const ViewController& screen, int32_t kind, std::string_view type) {
  if (kind != getVcShowKind(screen)) return false;
  const std::string own = getVcShowType(screen).value_or("");
  const std::optional<int32_t> asked = typeNumber(type);
  const std::optional<int32_t> mine = typeNumber(own);
  // Must come before the match-all test: asked "-1" of a screen without a type gives -1 and 0, and
  // the answer has to be false.
  if (asked == -1 || mine == -1) return false;
  // An empty optional equals none of these numbers, so words pass on to the text comparison.
  if (asked == 0 || mine == 0 || asked == -2 || mine == -2) return true;
  // Ordinary numbers are compared as written too: "3" and "03" both read as 3 but do not match.
  return platform::equalsIgnoringCase(type, own);
}

void SetHidesBottomBarWhenPushed(ViewController& screen, bool hides) {
  screen.setHidesBottomBarWhenPushed(hides);
  SetToolbarHiddens(screen, hides);
}

void SetToolbarHiddens(ViewController& screen, bool hides) {
  qmxperformSelector(&screen, "SetToolbarHiddens:", Value(hides));
}
