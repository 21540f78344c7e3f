#pragma once
// qmxUIBaseControlsCell: one row of a form view (qmxUIBaseControlsView). It holds the
// row's controls, draws an optional hairline at its top in the grid colour (an image
// name or an RGB string), is never taller than maxHeight, and asks its delegate (the
// form view, not retained) to close the keyboard when its background is touched.
//
// Main thread only.

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "Vantel/forms/qmxSysKeyboardDelegate.h"
#include "platform/ui/View.h"

class qmxUIBaseControlsCell : public platform::View {
 public:
  QMX_VIEW(qmxUIBaseControlsCell, platform::View)

  ~qmxUIBaseControlsCell() override;

  // The frame, cut to maxHeight, then the grid line laid out again.
  void setFrame(const platform::Rect& frame) override;

  const std::optional<std::string>& cellname() const { return cellname_; }
  void setCellname(std::optional<std::string> name) { cellname_ = std::move(name); }
  bool bgridline() const { return bgridline_; }
  // YES shows the line along the row's top (made on first need), NO hides it.
  void setBgridline(bool show);
  // An image name (its pattern) or an RGB string; empty draws "43,43,43".
  const std::optional<std::string>& nsgridcolor() const { return nsgridcolor_; }
  void setNsgridcolor(std::optional<std::string> color) { nsgridcolor_ = std::move(color); }
  const std::shared_ptr<platform::View>& lineview() const { return lineview_; }
  // Kept for owners; the row's own layout does not use it.
  double minHeight() const { return minHeight_; }
  void setMinHeight(double height) { minHeight_ = height; }
  double maxHeight() const { return maxHeight_; }
  void setMaxHeight(double height) { maxHeight_ = height; }
  std::shared_ptr<qmxSysKeyboardDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxSysKeyboardDelegate> delegate) { qmxdelegate_ = std::move(delegate); }
  bool bDetailShow() const { return bDetailShow_; }
  void setBDetailShow(bool on) { bDetailShow_ = on; }

  // A touch on the row's background asks the delegate to close the keyboard.
  void touchesBegan(const platform::Touches& touches) override;

 protected:
  qmxUIBaseControlsCell() = default;
  void init(const platform::Rect& frame) override;

 private:
  std::optional<std::string> cellname_;
  bool bgridline_ = true;
  std::optional<std::string> nsgridcolor_;
  std::shared_ptr<platform::View> lineview_;
  double minHeight_ = 0;
  double maxHeight_ = std::numeric_limits<double>::max();
  std::weak_ptr<qmxSysKeyboardDelegate> qmxdelegate_;
  bool bDetailShow_ = false;
};
