/*
 * Makes a label in the theme's bold or regular font, adds it to the given parent and hands it
 * back. `frame` is in the parent's coordinates, and callers that only want the text shown ignore
 * the result.
 */
#include "demo/qmxDemoGalleryLabel.h"

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/ui/Font.h"

std::shared_ptr<platform::Label> qmxDemoGalleryLabel(platform::View& parent, const std::string& text, platform::Rect frame,
                                                     double size, const platform::Color& color,
                                                     platform::TextAlignment alignment, bool bold) {
  auto l = platform::View::create<platform::Label>(frame);
  l->setText(text);
  l->setFont(platform::Font::named(bold ? g_nsFontNameBold.get() : g_nsFontName.get(), size));
  l->setTextColor(color);
  l->setTextAlignment(alignment);
  parent.addSubview(l);
  return l;
}
