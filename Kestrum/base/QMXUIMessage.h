#pragma once
// QMXUIMessage: a plain message record of five unsigned 64-bit fields, all 0 when made.
// Each field has its own getter and setter, safe from any thread.

#include <atomic>
#include <cstdint>

#include "platform/core/Object.h"

class QMXUIMessage : public platform::Object {
 public:
  QMX_OBJECT(QMXUIMessage, platform::Object)

  QMXUIMessage() = default;

  uint64_t m_nMsgType() const { return msgType_.load(); }
  void setM_nMsgType(uint64_t value) { msgType_.store(value); }
  uint64_t m_wParam() const { return wParam_.load(); }
  void setM_wParam(uint64_t value) { wParam_.store(value); }
  uint64_t m_lParam() const { return lParam_.load(); }
  void setM_lParam(uint64_t value) { lParam_.store(value); }
  uint64_t m_lRev1() const { return rev1_.load(); }
  void setM_lRev1(uint64_t value) { rev1_.store(value); }
  uint64_t m_lRev2() const { return rev2_.load(); }
  void setM_lRev2(uint64_t value) { rev2_.store(value); }

 private:
  std::atomic<uint64_t> msgType_ = 0;
  std::atomic<uint64_t> wParam_ = 0;
  std::atomic<uint64_t> lParam_ = 0;
  std::atomic<uint64_t> rev1_ = 0;
  std::atomic<uint64_t> rev2_ = 0;
};
