#pragma once
// qmxTagViewDelegate: what a tag strip tells its owner (not retained). The operation is
// optional; the default does nothing.

#include <cstdint>
#include <memory>

namespace platform {
class Button;
}
class QMXTagView;

class qmxTagViewDelegate {
 public:
  virtual ~qmxTagViewDelegate() = default;

  // After every selection, by tap or from code: the chosen tag's button (nothing when
  // the index from code named no tag) and the selected index.
  virtual void qmxTagView_OnButtonClick_AtIndex(QMXTagView& tagView, const std::shared_ptr<platform::Button>& button,
                                                int64_t index) {
    (void)tagView;
    (void)button;
    (void)index;
  }
};
