#pragma once
// qmxUINewTitleViewDelegate: what the switch title bar tells its owner (pDelegate, not
// retained). An owner that does not adopt it is told nothing.

#include <string>

class qmxUISegment;

class qmxUINewTitleViewDelegate {
 public:
  virtual ~qmxUINewTitleViewDelegate() = default;

  // A word was chosen, by a tap on the other word or by setSelectSegmentIndex (also the
  // word already chosen): its function id and its whole item string.
  virtual void qmxNewTitleClick(qmxUISegment& segment, int functionID, const std::string& params) {
    (void)segment;
    (void)functionID;
    (void)params;
  }
};
