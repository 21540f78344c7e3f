#pragma once
// How the notices that float in windows of their own (banners, toasts, help overlays) follow
// the status bar: the angle their window is turned by and the screen size it then covers.

#include "platform/ui/Environment.h"
#include "platform/ui/Geometry.h"

// The platform's duration of a status-bar turn, which the notice windows turn with.
inline constexpr double kqmxStatusBarRotationDuration = 0.3;

// pi upside down, pi/2 landscape left, -pi/2 landscape right, else 0.
double qmxNoticeRotation(platform::InterfaceOrientation orientation);
// The main screen's size (as in portrait), width and height exchanged in landscape.
platform::Size qmxNoticeRotatedSize(const platform::Environment& environment);
