#pragma once
// Touch: one finger on the screen, as handed to a view's touch hooks. Its place is
// kept in window coordinates; locationIn() converts it for any view.

#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class View;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  TouchPhase phase = TouchPhase::Began;
  Point windowLocation;
  int tapCount = 1;
  std::weak_ptr<View> view;  // the view the touch began in

  // The place in the view's own coordinates (window coordinates for nullptr).
  Point locationIn(const View* view) const;
};

using Touches = std::vector<Touch>;

}  // namespace platform
