/*
 * Maps the stored window point down through the view's superviews.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace platform {

Point Touch::locationIn(const View* view) const {
  return view ? view->convertPointFrom(windowLocation, nullptr) : windowLocation;
}

}  // namespace platform
