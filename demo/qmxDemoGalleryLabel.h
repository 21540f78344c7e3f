#pragma once
// A label in the skin's theme font, added to `parent`: the text of the gallery's sample screens.

#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Label.h"

std::shared_ptr<platform::Label> qmxDemoGalleryLabel(platform::View& parent, const std::string& text, platform::Rect frame,
                                                     double size, const platform::Color& color,
                                                     platform::TextAlignment alignment = platform::TextAlignment::Left,
                                                     bool bold = false);
