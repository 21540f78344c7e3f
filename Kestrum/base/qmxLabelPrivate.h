#pragma once
// Vertical alignment of a label's text. A label centres its text vertically; these pad
// the text with as many blank lines as the label's line count leaves free, so that it
// shows at the top or at the bottom. Measured with the installed text measurer.
// Main thread only.

#include "platform/ui/Label.h"

// Appends "\n " once per free line.
void alignTop(platform::Label& label);
// Puts " \n" in front once per free line.
void alignBottom(platform::Label& label);
