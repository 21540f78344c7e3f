/*
 * Puts a grid cell back into the state of a new one.
 */
#include "Vantel/qmxTableGrid/QMXGridData.h"

void QMXGridData::initdata() {
  text_.clear();
  textColor_ = platform::Color::whiteColor();
  cChanged_ = 0;
}
