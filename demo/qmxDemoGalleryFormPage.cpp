/*
 * Gives the form pictures a common frame. page() takes the keyboard from whatever held it, then
 * lays a screen as large as the root with a title band, and row() adds strips to that screen. A
 * caller starts with page(), because row() takes its width from the screen passed to it.
 */
#include "demo/qmxDemoGalleryFormPage.h"

#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/forms/qmxUILabel.h"
#include "platform/core/Text.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace qmxDemoGalleryFormPage {

using platform::Rect;
using platform::View;

std::shared_ptr<View> page(View& root, const std::string& title) {
  // The focused control lets go before the keyboard is reset, and both come before the new screen
  // is built.
  if (auto first = platform::Responder::firstResponder()) first->resignFirstResponder();
  platform::Keyboard::shared().reset();
  const double w = root.bounds().width();
  auto screen = View::create(root.bounds());
  screen->setBackgroundColor(qmxThemeBackgroundColor());
  root.addSubview(screen);
  auto band = View::create(Rect(0, 0, w, 44));
  band->setBackgroundColor(qmxThemeBackgroundColorTitle());
  screen->addSubview(band);
  // The title is spliced into a "|"-separated property list, so it must not contain a "|" itself.
  band->addSubview(qmxUILabel::initWithProperty("text=" + title + "|textcolor=255,255,255|textalignment=center|font=18|"
                                                "rect=0,0," + platform::format("%d", static_cast<int>(w)) + ",44"));
  return screen;
}

std::shared_ptr<View> row(View& screen, double y, const std::string& caption) {
  const double w = screen.bounds().width();
  auto r = View::create(Rect(0, y, w, 44));
  // The line takes the last unit of the 44, so rows placed 44 apart show one line between them.
  auto line = View::create(Rect(0, 43, w, 1));
  line->setBackgroundColor(qmxThemeBorderColor());
  r->addSubview(line);
  if (!caption.empty()) r->addSubview(qmxUILabel::initWithProperty("text=" + caption + "|rect=10,,90,", w, 44));
  screen.addSubview(r);
  return r;
}

}  // namespace qmxDemoGalleryFormPage
