#pragma once
// qmxBaseViewUIView: a plain container that remembers the rows of bottom buttons placed on
// it, so that they can be removed together before new ones are placed. The list keeps
// its views alive; removing the rows takes them out of their superviews, in list order.

#include <memory>
#include <vector>

#include "platform/ui/View.h"

class qmxBaseViewUIView : public platform::View {
 public:
  QMX_VIEW(qmxBaseViewUIView, platform::View)

  // Appends the view to the list (nothing is not listed).
  void addToolBar(const std::shared_ptr<platform::View>& view);
  // The list itself, not a copy.
  std::vector<std::shared_ptr<platform::View>>& GetAyToolBar() { return ayToolBar_; }
  // Every listed view leaves its superview, in list order; then the list is empty.
  void removeAllToolBar();

 protected:
  qmxBaseViewUIView() = default;

 private:
  std::vector<std::shared_ptr<platform::View>> ayToolBar_;
};
