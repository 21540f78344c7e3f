#pragma once
// Putting a view on screen and tapping it the way a finger does, through its window.

#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace testsupport {

// A new key window holding the view, laid out.
std::shared_ptr<platform::Window> showInKeyWindow(const std::shared_ptr<platform::View>& view);
// A tap at the middle of a shown view, through its window, which is laid out afterwards.
void tapMiddleOf(const platform::View& view);

}  // namespace testsupport
