/*
 * Keeps a list of button rows so that they can be taken off together.
 */
#include "Vantel/foundation/qmxBaseViewUIView.h"

void qmxBaseViewUIView::addToolBar(const std::shared_ptr<platform::View>& view) {
  if (view) ayToolBar_.push_back(view);
}

void qmxBaseViewUIView::removeAllToolBar() {
  // The list is emptied before the views leave, so code run by a removal finds it empty, and the
  // local copy keeps the views alive meanwhile.
  const auto listed = std::move(ayToolBar_);
  ayToolBar_.clear();
  for (const auto& view : listed) view->removeFromSuperview();
}
