#pragma once
// Stand-in for the title bar by type bits, holding only what the configured title bar
// builds on: the layout string, title, stock name and title label, the frame rule (empty
// and null frames are ignored; on a phone a non-empty layout string leaves the layout to
// the subclass) and the plain title and stock setters. The type-bit layouts are not here.
//
// TEMPORARY: replaced by the real QMXUIBaseTitleViewOld when the two bars meet; delete
// this file then and include the real header in QMXUIBaseTitleView.h.

#include <memory>
#include <string>

#include "Vantel/foundation/QMXUIBaseView.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Label.h"

class qmxTitleViewOldStandIn : public QMXUIBaseView {
 public:
  QMX_VIEW(qmxTitleViewOldStandIn, QMXUIBaseView)

  const std::string& nsType() const { return nsType_; }
  void setNsType(std::string type) { nsType_ = std::move(type); }
  const std::string& nsTitle() const { return nsTitle_; }
  void setNsTitle(std::string title) { nsTitle_ = std::move(title); }
  const std::string& nsStockName() const { return nsStockName_; }
  void setNsStockName(std::string name) { nsStockName_ = std::move(name); }
  const std::shared_ptr<platform::Label>& titlelabel() const { return titlelabel_; }
  void setTitlelabel(std::shared_ptr<platform::Label> label) { titlelabel_ = std::move(label); }

  void setFrame(const platform::Rect& frame) override {
    if (frame.isEmpty()) return;
    QMXUIBaseView::setFrame(frame);
    if (!platform::Environment::current().isPad() && !nsType_.empty()) return;
  }
  virtual void setTitle(const std::string& title) {
    nsTitle_ = title;
    if (titlelabel_) titlelabel_->setText(title);
  }
  virtual void setCurrentStockInfo(const std::string& code, const std::string& name) {
    setNsStockCode(code);
    if (!name.empty()) {
      const auto parts = platform::split(name, ".");
      nsStockName_ = parts.size() < 2 ? name : parts[1];
    }
    setFrame(frame());
  }

 protected:
  qmxTitleViewOldStandIn() = default;

 private:
  std::string nsType_;
  std::string nsTitle_;
  std::string nsStockName_;
  std::shared_ptr<platform::Label> titlelabel_;
};

using QMXUIBaseTitleViewOld = qmxTitleViewOldStandIn;
