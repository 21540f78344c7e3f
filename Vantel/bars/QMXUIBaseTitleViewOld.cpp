// The title bar's model: construction, the layout entry that picks the phone or tablet
// layout, and the title and stock it shows. The layouts and the handlers live in the
// QMXUIBaseTitleViewOld*.cpp files beside it.
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/bars/QMXUIBaseTitleViewOldParts.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/MethodRegistry.h"

using namespace qmxTitleBarParts;

namespace {

// The bar's handlers by method name, so buttons can target the bar with a method name.
using Handler = void (QMXUIBaseTitleViewOld::*)(const std::shared_ptr<Object>&);

// Runs once, when the variable is initialised, and fills the registry under this class's name. The
// value is of no interest; init mentions the variable so that it counts as used. A new handler
// that buttons target by name needs an entry here.
const bool g_methodsRegistered = [] {
  auto& registry = platform::MethodRegistry::shared();
  const std::pair<const char*, Handler> handlers[] = {
      {"OnSetButton:", &QMXUIBaseTitleViewOld::OnSetButton},
      {"onFunction:", &QMXUIBaseTitleViewOld::onFunction},
      {"OnEditUserStock:", &QMXUIBaseTitleViewOld::OnEditUserStock},
      {"OnReportMarket:", &QMXUIBaseTitleViewOld::OnReportMarket},
      {"OnBtnSearch:", &QMXUIBaseTitleViewOld::OnBtnSearch},
      {"OnBtnUserInfo:", &QMXUIBaseTitleViewOld::OnBtnUserInfo},
      {"OnBtnEditUserStock:", &QMXUIBaseTitleViewOld::OnBtnEditUserStock},
      {"OnBtnAddStock:", &QMXUIBaseTitleViewOld::OnBtnAddStock},
      {"OnContactUS:", &QMXUIBaseTitleViewOld::OnContactUS},
  };
  for (const auto& [selector, handler] : handlers) {
    registry.addMethod(QMXUIBaseTitleViewOld::staticClassName(), selector,
                       [handler](Object& self, const std::any& sender, const std::any&) {
                         // An object of another class makes the cast null and the call does
                         // nothing, instead of running the handler on the wrong type.
                         if (auto* bar = dynamic_cast<QMXUIBaseTitleViewOld*>(&self)) {
                           (bar->*handler)(platform::anyObject(sender));
                         }
                         return std::any();
                       });
  }
  // Registered apart from the table because OnBtnClose takes no sender and so does not fit the
  // Handler type.
  registry.addMethod(QMXUIBaseTitleViewOld::staticClassName(), "OnBtnClose",
                     [](Object& self, const std::any&, const std::any&) {
                       if (auto* bar = dynamic_cast<QMXUIBaseTitleViewOld*>(&self)) bar->OnBtnClose();
                       return std::any();
                     });
  return true;
}();

}  // namespace

// ---- construction ----

std::shared_ptr<QMXUIBaseTitleViewOld> QMXUIBaseTitleViewOld::initWithFrame(const Rect& frame, int type) {
  return View::create<QMXUIBaseTitleViewOld>(frame, type);
}

std::shared_ptr<QMXUIBaseTitleViewOld> QMXUIBaseTitleViewOld::initWithFrame(const Rect& frame) {
  return View::create<QMXUIBaseTitleViewOld>(frame, 0);
}

// The empty rectangle is turned away by setFrame, so type 1 draws nothing until the host gives a
// usable frame.
std::shared_ptr<QMXUIBaseTitleViewOld> QMXUIBaseTitleViewOld::init() {
  return View::create<QMXUIBaseTitleViewOld>(Rect(), 1);
}

void QMXUIBaseTitleViewOld::init(const Rect& frame) {
  (void)g_methodsRegistered;
  // The data first: the base initialiser sets the frame, which lays the bar out.
  initdata();
  QMXUIBaseView::init(frame);
}

// Leaves nType_, the stock type, the status and the close button flag alone. The constructor has
// already stored the type the caller chose, and resetting it here would lose that choice before
// the first layout.
void QMXUIBaseTitleViewOld::initdata() {
  nsType_.clear();
  nsTitle_.clear();
  setNsStockCode(std::string());
  nsStockName_.clear();
  pSearchBar_.reset();
  nLeftViewWidth_ = 0;
  bShowSearchBar_ = true;
}

// Buttons take their target as a shared pointer, so the bar must itself be owned by one when this
// is called.
std::shared_ptr<Object> QMXUIBaseTitleViewOld::self() { return shared_from_this(); }

// ---- layout entry ----

void QMXUIBaseTitleViewOld::setFrame(const Rect& rect) {
  // Returning before the base call means that the old frame stays as well, not just the old
  // layout.
  if (rect.isEmpty()) return;
  QMXUIBaseView::setFrame(rect);
  // On a phone a layout string hands the contents to the subclass, and only the frame is stored
  // here. A tablet ignores the string and is laid out by type.
  if (!isPad() && !nsType_.empty()) return;
  setTitleFrame(rect);
}

void QMXUIBaseTitleViewOld::setTitleFrame(const Rect& rect) {
  (void)rect;
  // Subviews are placed in the bar's own coordinates, so the bounds count and not the frame passed
  // in.
  const Rect b = bounds();
  if (bHasCloseBtn_) {
    // Flush with the right edge and 6 below the status bar: a bar 320 wide with 20 of status bar
    // room puts it at x = 288, y = 26.
    const Rect closeFrame(b.minX() + b.width() - 32, b.minY() + statusBarRoom() + 6, 32, 32);
    // A search by tag can find the bar itself if the host gave it the same tag; without the second
    // test the bar would be resized to a button.
    if (auto close = viewWithTag(kTagClose); close && close.get() != this) {
      close->setFrame(closeFrame);
    } else {
      auto button = customButton();
      button->setFrame(closeFrame);
      button->setTag(kTagClose);
      button->setShowsTouchWhenHighlighted(true);
      button->setContentMode(platform::ContentMode::Center);
      setQmxImage(*button, imageQmxNamed("QMXButtonClose.png"));
      // Up inside only: one tap closes the screen once.
      button->addTarget(self(), "OnBtnClose", ControlEvent::TouchUpInside);
      addSubview(button);
    }
  }
  if (isPad()) {
    setBackgroundColor(qmxThemeBackgroundColorTitle());
    setTitleType_iPad(nType_);
  } else {
    setFrame_iphone(b);
  }
  // The layouts above may have added views since the button was made, and these would otherwise
  // cover it and take its taps.
  if (auto close = viewWithTag(kTagClose); close && close.get() != this) bringSubviewToFront(close);
}

void QMXUIBaseTitleViewOld::setFrame_iphone(const Rect& rect) {
  (void)rect;
  setBackgroundColor(qmxThemeBackgroundColorTitle());
  setTitleType(nType_);
}

Rect QMXUIBaseTitleViewOld::workingRect() const {
  const Rect b = bounds();
  const double room = statusBarRoom();
  // With 20 of status bar room, a bar 64 high leaves a strip from y = 20 that is 44 high.
  return Rect(b.minX(), b.minY() + room, b.width(), nn(b.height() - room));
}

// ---- content ----

void QMXUIBaseTitleViewOld::setTitle(const std::string& title) {
  nsTitle_ = title;
  if (isPad()) {
    // A tablet can carry a title over its left part; while that label is visible it takes the text
    // and the main label keeps its own.
    if (auto left = leftTitlelabel(); left && !left->isHidden()) {
      left->setText(title);
    } else if (titlelabel_) {
      titlelabel_->setText(title);
    }
    return;
  }
  // Compares the whole type, not just its title bits, so the same title form with middle controls,
  // such as 0x4010, does not get the picture.
  if (nType_ == 0x4000 || nType_ == 0x4100) {
    if (auto iv = imageView()) {
      if (auto image = imageQmxNamed("QMXMainTitleEx.png")) {
        const Rect f = iv->frame();
        const Size s = image->size();
        // Resizes the view to the image around its old centre: a 100 by 44 frame at the origin and
        // a 60 by 20 image give x = 20, y = 12. The centre does not move, so repeated calls do not
        // make the picture drift.
        iv->setFrame(Rect(f.minX() + (f.width() - s.width) / 2, f.minY() + (f.height() - s.height) / 2, s.width, s.height));
        iv->setImage(image);
      }
    }
  }
  showTitleText(title);
}

void QMXUIBaseTitleViewOld::setCurrentStockInfo(const std::string& code, const std::optional<std::string>& name) {
  setNsStockCode(code);
  if (name && !name->empty()) {
    const std::vector<std::string> parts = split(*name, ".");
    nsStockName_ = parts.size() < 2 ? *name : parts[1];
  }
  // Setting the same frame again is how the bar redraws its contents. The call is virtual, so a
  // subclass's layout runs too. Before a usable frame exists it does nothing, and the stored code
  // and name wait for the first layout.
  setFrame(frame());
}

void QMXUIBaseTitleViewOld::setStockDetailInfo(int64_t stockType, int64_t status) {
  // Both values are stored before the one layout, so that it does not combine a new stock type
  // with an old status.
  nStockType_ = stockType;
  nStatus_ = status;
  setFrame(frame());
}

std::shared_ptr<Image> QMXUIBaseTitleViewOld::imageWithColor(const Color& color) {
  return Image::withColor(color, Size{1, 1}, 1);
}
