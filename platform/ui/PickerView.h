#pragma once
// PickerView: a wheel of one or more components side by side, each a column of rows that
// turns so that its selected row lies in the band across the middle. Rows show the
// delegate's view or title. A finger dragging a component up or down turns it; when the
// finger lifts, the component comes to rest on the row nearest the band and the
// delegate hears which. A tap on a row above or below the band turns it into the band.
// The data source and the delegate are not retained.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"
#include "platform/ui/View.h"

namespace platform {

class PickerView : public View {
 public:
  QMX_VIEW(PickerView, View)

  // The wheel's own size, taken by a picker made with an empty frame.
  static constexpr double kDefaultWidth = 320;
  static constexpr double kDefaultHeight = 216;
  static constexpr double kDefaultRowHeight = 32;
  // Space at the left and right ends and between components.
  static constexpr double kSideMargin = 9;
  static constexpr double kComponentGap = 5;

  static std::shared_ptr<PickerView> pickerView(const Rect& frame = {});

  std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
  std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);
  bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  void setShowsSelectionIndicator(bool shows);
  // The colour of titles in the band; the other rows show it at half strength. None (the
  // default): black in the band, grey elsewhere.
  const std::optional<Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<Color> color);

  int64_t numberOfComponents();
  int64_t numberOfRowsInComponent(int64_t component);
  // Width and row height of the component.
  Size rowSizeForComponent(int64_t component);
  // Where the component's column lies, in the view's coordinates.
  Rect rectForComponent(int64_t component);
  // Asks the data source and the delegate again; selections stay within the new rows.
  void reloadAllComponents();
  void reloadComponent(int64_t component);
  // Turns the component to the row (kept within its rows) without telling the delegate.
  void selectRow(int64_t row, int64_t component, bool animated);
  // -1 for a component without rows or a component that does not exist.
  int64_t selectedRowInComponent(int64_t component);
  // The view shown for the row, when the delegate gives views and the row is in sight.
  std::shared_ptr<View> viewForRow_forComponent(int64_t row, int64_t component);

  void drawRect(Context& context, const Rect& rect) const override;
  // Touches on row views turn the wheel; controls inside them keep theirs.
  std::shared_ptr<View> hitTest(Point point) override;
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;

 protected:
  PickerView() = default;
  void init(const Rect& frame) override;
  void layoutSubviews() override;

 private:
  struct Component {
    int64_t rows = 0;
    int64_t selected = -1;
    double x = 0;
    double width = 0;
    double rowHeight = kDefaultRowHeight;
  };

  void ensureComponents();
  void placeComponents();
  void layoutRows();
  double rowTop(int64_t component, int64_t row) const;
  void settle(int64_t component, int64_t row);

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  bool showsSelectionIndicator_ = false;
  std::optional<Color> textColor_;
  bool componentsKnown_ = false;
  std::vector<Component> components_;
  // Titles read at layout, so drawing only reads state.
  std::map<std::pair<int64_t, int64_t>, std::string> titles_;  // by (component, row)
  std::map<std::pair<int64_t, int64_t>, std::shared_ptr<View>> rowViews_;  // by (component, row)
  // The finger on its way: the component under it, where it began, how far it turned.
  int64_t touchComponent_ = -1;
  Point touchStart_;
  double spin_ = 0;
  bool turning_ = false;
};

}  // namespace platform
