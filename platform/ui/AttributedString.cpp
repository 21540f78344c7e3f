/*
 * Stores a text with a sorted list of attribute runs that covers it without gaps. Both ways of
 * changing attributes go through changeRange(), which splits the runs at the edges of the range,
 * and then joinRuns(), which merges equal neighbours again.
 */
#include "platform/ui/AttributedString.h"

#include <algorithm>

#include "platform/core/Text.h"

namespace platform {

// An unset value in the other set never clears one here; only setAttributes() can remove a value.
TextAttributes TextAttributes::mergedWith(const TextAttributes& other) const {
  TextAttributes merged = *this;
  if (other.font) merged.font = other.font;
  if (other.foregroundColor) merged.foregroundColor = other.foregroundColor;
  if (other.backgroundColor) merged.backgroundColor = other.backgroundColor;
  return merged;
}

AttributedString::AttributedString(std::string text, const TextAttributes& attributes)
    : text_(std::move(text)), length_(utf16Length(text_)) {
  // The length is measured on text_, as the argument has been moved from by then; text_ must stay
  // declared before length_.
  if (length_ > 0) runs_.push_back({{0, length_}, attributes});
}

TextAttributes AttributedString::attributesAt(size_t index) const {
  for (const Run& run : runs_)
    if (index >= run.range.location && index < run.range.end()) return run.attributes;
  return {};
}

template <typename Change>
void AttributedString::changeRange(TextRange range, Change change) {
  if (!range.found() || range.location >= length_ || range.length == 0) return;
  const size_t start = range.location;
  const size_t end = std::min(range.end(), length_);
  std::vector<Run> out;
  // A range can add at most two runs, one for each edge that cuts through a run.
  out.reserve(runs_.size() + 2);
  for (const Run& run : runs_) {
    const size_t a = run.range.location;
    const size_t b = run.range.end();
    if (b <= start || a >= end) {
      out.push_back(run);
      continue;
    }
    // With one run over 0 to 10 and a range at 3 of length 4, this gives 0 to 3 unchanged, 3 to 7
    // changed and 7 to 10 unchanged.
    if (a < start) out.push_back({{a, start - a}, run.attributes});
    const size_t from = std::max(a, start);
    const size_t to = std::min(b, end);
    out.push_back({{from, to - from}, change(run.attributes)});
    if (b > end) out.push_back({{end, b - end}, run.attributes});
  }
  runs_ = std::move(out);
  joinRuns();
}

void AttributedString::joinRuns() {
  std::vector<Run> joined;
  for (Run& run : runs_) {
    if (!joined.empty() && joined.back().attributes == run.attributes)
      joined.back().range.length += run.range.length;
    else
      joined.push_back(std::move(run));
  }
  runs_ = std::move(joined);
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
  changeRange(range, [&](const TextAttributes& old) { return old.mergedWith(attributes); });
}

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
  changeRange(range, [&](const TextAttributes&) { return attributes; });
}

TextRange AttributedString::rangeOfString(std::string_view needle) const {
  if (needle.empty()) return {TextRange::npos, 0};
  const size_t at = text_.find(needle);
  if (at == std::string::npos) return {TextRange::npos, 0};
  const std::string_view text(text_);
  // find() answers in bytes, so the text before the match is measured again in UTF-16 units: in
  // "éa" the "a" is at byte 2 but at location 1.
  return {utf16Length(text.substr(0, at)), utf16Length(needle)};
}

}  // namespace platform
