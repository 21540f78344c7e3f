#pragma once
// QMXUIBaseView: the base of the interface library's bars and panels and of the host's
// screen views. It carries what they share: the owner it reports to (pDelegate, never
// retained), the stock it shows, a request number, a stock record and a message type, and
// the default handlers of the calls bars make on their owner: OnToolbarMenuClick: (a
// command button; the base view handles none) and OnReturnBack (the back button; handed
// on to the owner). Both are also methods by name ("OnToolbarMenuClick:", "OnReturnBack")
// of every base view, as the bars invoke them that way, and run the C++ overrides.
//
// It adopts the interfaces through which scroll views, channels, message boxes and drop
// lists report, implementing none of their operations, so subclasses implement what they
// need and can be given as delegate or observer directly.
//
// A touch that ends on the view closes the keyboard: every view inside it is asked to
// give up the first-responder role.
//
// Main thread only, like every view.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "Vantel/foundation/QMXUIMessageBoxDelegate.h"
#include "Vantel/forms/qmxUIDroplistViewDelegate.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

class qmxStockInfo;

// Non-zero tells the quote-grid panes to draw image backgrounds and lines instead of
// theme colours. Written by the host only; 0 at start.
extern std::atomic<int32_t> g_nUsePNGInTableGrid;

class QMXUIBaseView : public platform::View,
                      public platform::ScrollViewDelegate,
                      public qmxSocketDataDelegate,
                      public QMXUIMessageBoxDelegate,
                      public qmxUIDroplistViewDelegate {
 public:
  QMX_VIEW(QMXUIBaseView, platform::View)

  // The owner that receives the view's calls; not retained.
  std::shared_ptr<platform::Object> pDelegate() const { return pDelegate_.lock(); }
  void setPDelegate(std::weak_ptr<platform::Object> delegate) { pDelegate_ = std::move(delegate); }
  // For subclasses and screens; the library neither reads nor writes it.
  int8_t cBeSending() const { return cBeSending_.load(); }
  void setCBeSending(int8_t sending) { cBeSending_ = sending; }
  // "" for a new view.
  const std::optional<std::string>& nsStockCode() const { return nsStockCode_; }
  void setNsStockCode(std::optional<std::string> code) { nsStockCode_ = std::move(code); }
  uint16_t nqmxReqNo() const { return nqmxReqNo_.load(); }
  void setNqmxReqNo(uint16_t reqNo) { nqmxReqNo_ = reqNo; }
  const std::shared_ptr<qmxStockInfo>& pStockInfo() const { return pStockInfo_; }
  void setPStockInfo(std::shared_ptr<qmxStockInfo> info) { pStockInfo_ = std::move(info); }
  int64_t nMsgType() const { return nMsgType_.load(); }
  void setNMsgType(int64_t type) { nMsgType_ = type; }

  // Closes the keyboard inside `view`: the view and every view below it, depth first in
  // subview order, give up the first-responder role. Always NO (also for nothing). A class
  // operation: form containers close the keyboards of any view tree with it.
  static bool OnCloseKeybord(platform::View* view);
  // A command button of a bar was pressed (its tag is the command number). NO: the base
  // view handles no command; screens that do override it.
  virtual bool OnToolbarMenuClick(const std::shared_ptr<platform::Object>& sender);
  // Hands the back request to the owner when it answers "OnReturnBack" (by method name);
  // otherwise nothing happens. A base view owner without an override hands it on again.
  virtual void OnReturnBack();

  void touchesEnded(const platform::Touches& touches) override;

 protected:
  QMXUIBaseView() = default;
  void init(const platform::Rect& frame) override;

 private:
  std::weak_ptr<platform::Object> pDelegate_;
  std::atomic<int8_t> cBeSending_{0};
  std::optional<std::string> nsStockCode_ = std::string();
  std::atomic<uint16_t> nqmxReqNo_{0};
  std::shared_ptr<qmxStockInfo> pStockInfo_;
  std::atomic<int64_t> nMsgType_{0};
};
