#pragma once
// qmxUIWebView: a page view of the web view container. It counts the resources of the page
// it loads (started; finished or failed) and tells its qmxdelegate (not retained) the two
// counts after every resource that ended. Main thread only.

#include <cstdint>
#include <memory>

#include "Vantel/foundation/qmxUIWebViewDelegate.h"
#include "platform/ui/WebView.h"

class qmxUIWebView : public platform::WebView {
 public:
  QMX_VIEW(qmxUIWebView, platform::WebView)

  std::shared_ptr<qmxUIWebViewDelegate> qmxdelegate() const { return qmxdelegate_.lock(); }
  void setQmxdelegate(std::weak_ptr<qmxUIWebViewDelegate> delegate) { qmxdelegate_ = std::move(delegate); }

  int32_t ntotals() const { return ntotals_; }
  int32_t nreces() const { return nreces_; }
  // The container starts counting afresh once every started resource has ended.
  void resetCounts() {
    ntotals_ = 0;
    nreces_ = 0;
  }

 protected:
  qmxUIWebView() = default;
  void resourceDidStart(const platform::WebPage::Resource& resource) override;
  void resourceDidFinish(const platform::WebPage::Resource& resource) override;
  void resourceDidFail(const platform::WebPage::Resource& resource, const platform::WebError& error) override;

 private:
  void resourceEnded();

  std::weak_ptr<qmxUIWebViewDelegate> qmxdelegate_;
  int32_t ntotals_ = 0;
  int32_t nreces_ = 0;
};
