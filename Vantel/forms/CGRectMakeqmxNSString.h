#pragma once
// The rect string: up to four components separated by ",", in the order x, y, width,
// height, that place a control. A component is a decimal number, optionally followed by
// "%": a share of a base size (x and width of the base width, y and height of the base
// height). A missing or empty component keeps the caller's default; components past the
// fourth are ignored. A number is read as the platform reads a float: leading blanks,
// sign, digits, fraction, the rest ignored, 0 when there is none (so "  " is 0, not the
// default). Examples: ",,120," keeps x, y and height and makes the width 120;
// "10%,50%" on a base of 200 by 44 gives x 20, y 22.
//
// A plain function without state; any thread.

#include <string_view>

#include "platform/ui/Geometry.h"

platform::Rect CGRectMakeqmxNSString(std::string_view rect, double defaultX, double defaultY, double defaultWidth,
                                     double defaultHeight, double baseWidth, double baseHeight);
