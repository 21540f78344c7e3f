#pragma once
// qmxPieView: a list of values shown as a pie whose slices grow into place. Each slice
// carries a label with its share in per cent (or its value) on a box of its colour and,
// optionally, an info text with a pointer triangle. Touching a slice outlines it while the
// finger is down; lifting the finger selects it (it moves out from the centre), a second
// tap moves it back. The host gives a data source and a delegate and calls reloadData
// whenever its values change.
//
// The slices are shape layers (qmxSliceLayer) in the layer of a container view, the
// square around the pie; the chart keeps its own list of them in data order, so the index
// it reports is the index in the data and host views added with addUserSubView are never
// taken for slices. A reload reuses the slices shown, matched by index and value, makes
// new ones and drops those left over; each slice turns from the angles it shows to its
// new ones over fAnimationSpeed seconds, redrawn 60 times a second while any turns.
//
// Values below 0 or not finite count as 0; when they add up to 0 (or there are none) the
// chart is empty. Main thread only.

#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxArrowLayer.h"
#include "Vantel/widgets/qmxPieViewDataSource.h"
#include "Vantel/widgets/qmxPieViewDelegate.h"
#include "Vantel/widgets/qmxSliceLayer.h"
#include "platform/ui/Font.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/Path.h"
#include "platform/ui/TextLayer.h"
#include "platform/ui/View.h"

namespace platform {
class Timer;
}

// A new closed path: from the centre, along the arc towards increasing angles, back.
platform::Path CGPathCreateArc(platform::Point center, double radius, double startAngle, double endAngle);

class qmxPieView : public platform::View, public platform::LayerAnimationDelegate {
 public:
  QMX_VIEW(qmxPieView, platform::View)

  // The z-position of a slice at rest.
  static constexpr double qmxkDefaultSliceZOrder = 100;

  // The chart in `frame`, with its pie of `radius` centred on `center` (chart coordinates).
  static std::shared_ptr<qmxPieView> initWithFrame(const platform::Rect& frame, platform::Point center, double radius);

  std::shared_ptr<qmxPieViewDataSource> qmxDataSource() const { return qmxDataSource_.lock(); }
  void setQmxDataSource(std::weak_ptr<qmxPieViewDataSource> source) { qmxDataSource_ = std::move(source); }
  std::shared_ptr<qmxPieViewDelegate> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<qmxPieViewDelegate> delegate) { qmxDelegate_ = std::move(delegate); }

  double fStartPieAngle = 3 * std::numbers::pi / 2;
  double fAnimationSpeed = 0.5;
  bool bShowLabel = true;
  platform::Font labelFont;
  platform::Color labelColor = platform::Color::whiteColor();  // kept for the host; labels draw white
  std::optional<platform::Color> labelShadowColor;
  double fLabelRadius = 0;
  double fSelectedSliceStroke = 3;
  double fSelectedSliceOffsetRadius = 10;
  bool bShowInfo = false;

  // The centre of the pie in the container's coordinates.
  platform::Point fPieCener() const { return fPieCenter_; }
  // Moves the container so that its centre is `center` (chart coordinates).
  void setFPieCener(platform::Point center);
  double fPieRadius() const { return fPieRadius_; }
  // Resizes the container about the centre it keeps; below 0 (or not a number) counts as 0.
  void setFPieRadius(double radius);
  bool bShowPercentage() const { return bShowPercentage_; }
  // Re-texts the labels at once, to two decimals.
  void setBShowPercentage(bool show);
  void setPieBackgroudColor(std::optional<platform::Color> color);
  // A host view inside the container; nothing for nullptr.
  void addUserSubView(const std::shared_ptr<platform::View>& view);

  // Rebuilds the slices from the data source; nothing without one.
  void reloadData();
  // Move a slice out or back without telling the delegate; an index beyond the slices is
  // ignored.
  void setSliceSelectedAtIndex(size_t index);
  void setSliceDeselectedAtIndex(size_t index);

  // The index of the slice last selected, -1 for none.
  int64_t nSelectSliceIndex() const { return nSelectSliceIndex_; }
  // The slices in data order.
  const std::vector<std::shared_ptr<qmxSliceLayer>>& slices() const { return slices_; }
  // The container whose layer holds the slices.
  const std::shared_ptr<platform::View>& pieView() const { return pieView_; }
  // Whether slices are turning (the redraw timer runs).
  bool isAnimating() const { return animationTimer_ != nullptr; }

  // A new slice with its label (and callout layers while bShowInfo is on).
  std::shared_ptr<qmxSliceLayer> createSliceLayer();
  // The label text of a slice of value v (the share in per cent, or the value).
  void updateLabelForLayer(qmxSliceLayer& slice, double value);
  // One redraw: every slice's path and label from the angles it shows.
  void updateTimerFired();
  // The slice under a point of the container, outlined; the others lose their outline.
  // -1 when none.
  int64_t getCurrentSelectedOnTouch(platform::Point point);
  // Tells the delegate and moves the slices for a selection change from one index to
  // another (-1: none).
  void notifyDelegateOfSelectionChangeFrom(int64_t previous, int64_t current);

  void animationDidStart(const platform::BasicAnimation& animation) override;
  void animationDidStop(const platform::BasicAnimation& animation, bool finished) override;

  void touchesBegan(const platform::Touches& touches) override;
  void touchesMoved(const platform::Touches& touches) override;
  void touchesEnded(const platform::Touches& touches) override;
  void touchesCancelled(const platform::Touches& touches) override;

  ~qmxPieView() override;

 protected:
  qmxPieView() = default;
  void init(const platform::Rect& frame) override;

 private:
  // The default colour of slice i.
  static platform::Color defaultColor(size_t index);
  // The label's callout layers (info text, pointer), when it has them.
  static std::shared_ptr<platform::TextLayer> infoLayerOf(const qmxSliceLayer& slice);
  static std::shared_ptr<qmxArrowLayer> arrowLayerOf(const qmxSliceLayer& slice);
  static std::shared_ptr<platform::TextLayer> labelOf(const qmxSliceLayer& slice);
  void placeCallouts(qmxSliceLayer& slice, const platform::Color& colour, double start, double end);
  std::shared_ptr<qmxPieView> self();

  std::weak_ptr<qmxPieViewDataSource> qmxDataSource_;
  std::weak_ptr<qmxPieViewDelegate> qmxDelegate_;
  platform::Point fPieCenter_;
  double fPieRadius_ = 0;
  bool bShowPercentage_ = true;
  int64_t nSelectSliceIndex_ = -1;
  std::shared_ptr<platform::View> pieView_;
  std::vector<std::shared_ptr<qmxSliceLayer>> slices_;
  std::shared_ptr<platform::Timer> animationTimer_;
  std::vector<uint64_t> animations_;  // ids of the slice animations running
};
