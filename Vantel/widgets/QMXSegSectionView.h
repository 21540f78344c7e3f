#pragma once
// QMXSegSectionView: a section header for screens: a transparent view filled by one
// segment view that it builds at its first non-empty frame, styled with the section
// colours of the current theme, and styled again at every frame change and layout pass
// (so a skin change shows at the next one). Taps on the segments reach qmxDelegate with
// the header, not the segment view, as the sender.
//
// Two delegates: qmxdelegate is the one given when the header is made; the build hands
// it on to qmxDelegate, which is the one told of taps, unless the owner set qmxDelegate
// already. A per-segment border (bSepLine) asked for before the build shows on the
// segments built then. Empty and null frames are ignored.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/widgets/QMXSegmentView.h"
#include "Vantel/widgets/qmxSegmentViewDelegate.h"
#include "platform/ui/View.h"

class QMXSegSectionView : public platform::View, public qmxSegmentViewDelegate {
 public:
  QMX_VIEW(QMXSegSectionView, platform::View)

  static constexpr double kTitleFontSize = 13;
  static constexpr double kBorderWidth = 0.5;

  // Stores the titles and the delegate first, so a non-empty frame builds the segments
  // at once.
  static std::shared_ptr<QMXSegSectionView> initWithFrame(const platform::Rect& frame,
                                                          const std::vector<std::string>& items,
                                                          std::weak_ptr<qmxSegmentViewDelegate> delegate);

  void setFrame(const platform::Rect& frame) override;
  // Stores the titles; once built, rebuilds the segments with them and selects 0
  // (nobody is told).
  void SetSegmentViewItems(const std::vector<std::string>& items);
  // The selected index, or -1 before the build.
  int64_t getCurrentIndex() const;
  // Selects without a report.
  void setCurrentSelect(int64_t index);
  std::shared_ptr<platform::Button> GetCurrentSelBtn() const;
  bool bSepLine() const { return bSepLine_; }
  void setBSepLine(bool on);

  // Hands a tap of its own segment view on, with the header as sender.
  void qmxSegmentView_didSelectAtIndex(platform::View& sender, int64_t index) override;

  const std::shared_ptr<QMXSegmentView>& segControl() const { return segControl_; }
  const std::optional<std::vector<std::string>>& ayItems() const { return ayItems_; }
  std::shared_ptr<qmxSegmentViewDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxSegmentViewDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  std::shared_ptr<qmxSegmentViewDelegate> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<qmxSegmentViewDelegate> delegate);
  // Kept for the owner; the header never reads it.
  std::shared_ptr<qmxSegmentViewDelegate> qmxID() const { return qmxID_.lock(); }
  void setQmxID(std::weak_ptr<qmxSegmentViewDelegate> id) { qmxID_ = std::move(id); }
  // Nothing: the theme's grid border colour.
  const std::optional<platform::Color>& pBordColor() const { return pBordColor_; }
  void setPBordColor(std::optional<platform::Color> color) { pBordColor_ = std::move(color); }

 protected:
  QMXSegSectionView() = default;
  QMXSegSectionView(std::vector<std::string> items, std::weak_ptr<qmxSegmentViewDelegate> delegate)
      : ayItems_(std::move(items)), qmxdelegate_(std::move(delegate)) {}
  void layoutSubviews() override;

 private:
  void applyThemeColours();

  std::shared_ptr<QMXSegmentView> segControl_;
  std::optional<std::vector<std::string>> ayItems_;
  std::weak_ptr<qmxSegmentViewDelegate> qmxdelegate_;
  std::weak_ptr<qmxSegmentViewDelegate> qmxDelegate_;
  bool qmxDelegateSet_ = false;  // the owner chose qmxDelegate itself; the build keeps it
  std::weak_ptr<qmxSegmentViewDelegate> qmxID_;
  std::optional<platform::Color> pBordColor_;
  bool bSepLine_ = false;
};
