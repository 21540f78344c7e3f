#pragma once
// qmxUITradeToolBarView: the small button bar of a trade screen. The screen sets itself as
// pDelegate and gives the page type of the trade page it shows; the bar shows a centred
// row of 60 x 28 buttons (OK, refresh, clear, cancel order or buy back, collect) for that
// page type, 20 apart, and reports each tap as "OnToolbarMenuClick:" with the tapped
// button, whose tag is the command id. The host may also fill pBtnArray itself and call
// GreatBtnArray.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/foundation/QMXUIBaseView.h"

namespace platform {
class ImageView;
}

class qmxUITradeToolBarView : public QMXUIBaseView {
 public:
  QMX_VIEW(qmxUITradeToolBarView, QMXUIBaseView)

  // Command ids of the trade buttons (cancel order and buy back share one).
  static constexpr int64_t kCommandOK = 6801;
  static constexpr int64_t kCommandRefresh = 6802;
  static constexpr int64_t kCommandClear = 6803;
  static constexpr int64_t kCommandCancel = 6807;
  static constexpr int64_t kCommandCollect = 6817;

  // The command button strings of a page type, in order; none for a page type without a row.
  static std::vector<std::string> buttonsForPageType(int64_t pageType);

  // The current row's command button strings; nothing when the host took them away.
  const std::optional<std::vector<std::string>>& pBtnArray() const { return pBtnArray_; }
  std::optional<std::vector<std::string>>& pBtnArray() { return pBtnArray_; }
  void setPBtnArray(std::optional<std::vector<std::string>> array) { pBtnArray_ = std::move(array); }

  // The page type's strings replace the row's, which is rebuilt (cleared for none).
  void SetBtnArrayByPageType(int64_t pageType);
  // Rebuilds the buttons from pBtnArray; an invalid entry leaves its slot empty.
  void GreatBtnArray();
  // Hands the tapped button to the delegate's "OnToolbarMenuClick:" when it has one.
  void OnButton(const std::shared_ptr<platform::Object>& sender);

  // The buttons keep their places; only the covering view follows the frame.
  void setFrame(const platform::Rect& frame) override;

 protected:
  qmxUITradeToolBarView() = default;

 private:
  std::optional<std::vector<std::string>> pBtnArray_ = std::vector<std::string>();
  std::shared_ptr<platform::ImageView> pBGimage_;  // clear, covering the bar
};
