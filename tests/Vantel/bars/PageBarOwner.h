#pragma once
// A bottom page bar's owner for tests: it writes down what the bar asks and tells, refuses
// the pages it is given, and, standing in for the more panel it would show, posts
// "QMXNotifi_HiddenMoreView" when told the panel closes.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Vantel/bars/QMXUIToolBarView.h"
#include "Vantel/bars/QMXUIToolBarViewDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Object.h"

namespace barstest {

class PageBarOwner : public platform::Object, public QMXUIToolBarViewDelegate {
 public:
  QMX_OBJECT(PageBarOwner, platform::Object)

  std::optional<bool> didSelectItemAtIndex(int64_t index, const std::shared_ptr<platform::Object>& options) override {
    (void)options;
    log.push_back("ask:" + std::to_string(index));
    if (!answersAsk) return std::nullopt;
    return refused.count(index) == 0;
  }
  void didSelectMoreView() override {
    log.push_back("more");
    panelOpen = true;
  }
  bool answersDidSelectMoreView() const override { return answersMore; }

  // The panel starts closing: it tells every bar.
  void closePanel() {
    panelOpen = false;
    platform::NotificationCenter::defaultCenter().post(std::string(QMXUIToolBarView::kHiddenMoreView), this);
  }

  std::vector<std::string> log;
  std::set<int64_t> refused;
  bool answersAsk = true;
  bool answersMore = true;
  bool panelOpen = false;
};

}  // namespace barstest
