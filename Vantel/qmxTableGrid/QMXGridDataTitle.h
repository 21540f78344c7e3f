#pragma once
// QMXGridDataTitle: one column title of a quote list. Besides its text and colour it
// carries the sort tag of the column, which setTagValue derives from the title text, and
// whether the column can be clicked for sorting. Width and order are kept for the owner;
// the grids read neither.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/qmxTableGrid/QMXGridData.h"
#include "platform/core/Object.h"
#include "platform/ui/Color.h"

class QMXGridDataTitle : public platform::Object {
 public:
  QMX_OBJECT(QMXGridDataTitle, platform::Object)

  // Tag -1, empty text, black, width 0, not sortable, order 0.
  QMXGridDataTitle() { initdata(); }
  void initdata();

  // Sets tag and enabled from the whole text, compared as it stands: a known title gives
  // its sort tag and makes the column sortable; any other text gives -1 and not sortable.
  // The owner calls it after setting the text.
  void setTagValue();

  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const std::optional<platform::Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<platform::Color> color) { textColor_ = std::move(color); }
  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  int64_t order() const { return order_; }
  void setOrder(int64_t order) { order_ = order; }

 private:
  int64_t tag_ = -1;
  std::string text_;
  std::optional<platform::Color> textColor_;
  double width_ = 0;
  bool enabled_ = false;
  int64_t order_ = 0;
};

// The header block a title pane shows: the column titles, then the data rows pinned under
// them. Null entries are missing titles or rows and are skipped.
struct QMXGridDataTitleRows {
  std::vector<std::shared_ptr<QMXGridDataTitle>> titles;
  QMXGridDataRows pinned;

  // No title row and no pinned row: nothing to show.
  bool empty() const { return titles.empty() && pinned.empty(); }
};
