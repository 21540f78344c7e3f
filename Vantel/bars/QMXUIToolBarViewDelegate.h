#pragma once
// QMXUIToolBarViewDelegate: what the bottom page bar asks and tells its owner (not
// retained). Both operations are optional; the defaults are those of an owner that does
// not answer them.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/Object.h"

class QMXUIToolBarViewDelegate {
 public:
  virtual ~QMXUIToolBarViewDelegate() = default;

  // May the bar switch to the page at `index`? Nothing: the owner does not answer, which
  // counts as YES. `options` is nothing for the bar's own taps.
  virtual std::optional<bool> didSelectItemAtIndex(int64_t index, const std::shared_ptr<platform::Object>& options) {
    (void)index;
    (void)options;
    return std::nullopt;
  }
  // The more page was tapped: the owner shows the more panel, which posts
  // "QMXNotifi_HiddenMoreView" when it starts closing. Called only when
  // answersDidSelectMoreView says so.
  virtual void didSelectMoreView() {}
  virtual bool answersDidSelectMoreView() const { return false; }
};
