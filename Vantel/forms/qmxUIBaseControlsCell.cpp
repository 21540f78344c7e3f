/*
 * Lays out one form row: each resize cuts the height to the row's maximum and lays the top line
 * out for the new width, while a touch on the background goes up to the delegate as a request to
 * close the keyboard.
 */
#include "Vantel/forms/qmxUIBaseControlsCell.h"

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/foundation/qmxThemeColor.h"

using platform::Rect;

qmxUIBaseControlsCell::~qmxUIBaseControlsCell() = default;

void qmxUIBaseControlsCell::init(const Rect& frame) {
  nsgridcolor_ = qmxThemeGridColorString();
  View::init(frame);
}

void qmxUIBaseControlsCell::setFrame(const Rect& frame) {
  View::setFrame(frame);
  if (frame.height() > 0 && frame.height() > maxHeight_)
    View::setFrame(Rect(frame.minX(), frame.minY(), frame.width(), maxHeight_));
  setBgridline(bgridline_);
}

void qmxUIBaseControlsCell::setBgridline(bool show) {
  bgridline_ = show;
  if (show) {
    if (!lineview_) {
      lineview_ = View::create();
      lineview_->setAlpha(0.5);
      addSubview(lineview_);
    }
    lineview_->setFrame(Rect(2, 0, bounds().width() - 4, 0.5));
    // The colour is read only here, so a new one shows after the next setBgridline or setFrame. An
    // image of that name wins over an RGB reading.
    const std::string color = nsgridcolor_.value_or("");
    if (color.empty()) {
      lineview_->setBackgroundColor(colorWithQmxRGBStr("43,43,43"));
    } else if (auto image = imageQmxNamed(color)) {
      lineview_->setBackgroundColor(platform::Color::pattern(image));
    } else {
      lineview_->setBackgroundColor(colorWithQmxRGBStr(color));
    }
  }
  if (lineview_) lineview_->setHidden(!show);
}

void qmxUIBaseControlsCell::touchesBegan(const platform::Touches& touches) {
  (void)touches;
  if (auto d = qmxdelegate()) d->keyboardDidHide();
}
