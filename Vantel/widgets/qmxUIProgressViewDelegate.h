#pragma once
// qmxUIProgressViewDelegate: told (once) that the user touched the progress overlay to
// cancel the wait. Optional: the default does nothing.

class qmxUIProgressView;

class qmxUIProgressViewDelegate {
 public:
  virtual ~qmxUIProgressViewDelegate() = default;

  virtual void qmxUIProgressViewCancel(qmxUIProgressView& progressView) { (void)progressView; }
};
