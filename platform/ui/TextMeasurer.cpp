/*
 * Keeps one measurer for the whole process in a slot guarded by a mutex, and works out the size of
 * wrapped text from the line operations that subclasses supply. Callers get a shared pointer, so a
 * measurer replaced meanwhile lives on until they let go of it.
 */
#include "platform/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/ui/PangoTextMeasurer.h"

namespace platform {

namespace {

std::mutex& measurerMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const TextMeasurer>& measurerSlot() {
  static std::shared_ptr<const TextMeasurer> slot = std::make_shared<PangoTextMeasurer>();
  return slot;
}

}  // namespace

Size TextMeasurer::sizeWrapped(std::string_view text, const Font& font, double width, LineBreakMode mode,
                               double maxHeight) const {
  if (text.empty()) return {};
  std::vector<std::string> lines = wrapLines(text, font, width, mode);
  const double lh = lineHeight(font);
  size_t shown = lines.size();
  if (maxHeight > 0 && lh > 0) shown = std::clamp<size_t>(static_cast<size_t>(std::floor(maxHeight / lh)), 1, shown);
  double widest = 0;
  // Lines cut off by maxHeight don't widen the result.
  for (size_t i = 0; i < shown; ++i) widest = std::max(widest, sizeOfLine(lines[i], font).width);
  return {widest, lh * static_cast<double>(shown)};
}

std::shared_ptr<const TextMeasurer> TextMeasurer::current() {
  std::lock_guard lock(measurerMutex());
  return measurerSlot();
}

void TextMeasurer::install(std::shared_ptr<const TextMeasurer> measurer) {
  if (!measurer) measurer = std::make_shared<PangoTextMeasurer>();
  std::lock_guard lock(measurerMutex());
  measurerSlot() = std::move(measurer);
}

// The current measurer is saved before the body replaces it. Nested scopes must end in reverse
// order, or an outdated measurer is put back.
TextMeasurer::Scope::Scope(std::shared_ptr<const TextMeasurer> measurer) : previous_(current()) {
  install(std::move(measurer));
}

TextMeasurer::Scope::~Scope() { install(std::move(previous_)); }

}  // namespace platform
