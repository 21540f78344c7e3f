#pragma once
// qmxUIBaseViewTagDelegate: the registry of a form's controls by tag code (the form view
// implements it). One registry holds both kinds of entry: a number recorded under a key
// and a control recorded under its tag code. Every operation is optional.

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Object.h"

class qmxUIBaseViewTagDelegate {
 public:
  virtual ~qmxUIBaseViewTagDelegate() = default;

  virtual void setqmxUIBaseView(const std::string& key, int64_t tag) {
    (void)key;
    (void)tag;
  }
  virtual void removeqmxUIBaseView(const std::string& key) { (void)key; }
  virtual void setqmxUIBaseViewControl(const std::string& tagcode, const std::shared_ptr<platform::Object>& control) {
    (void)tagcode;
    (void)control;
  }
  // What is recorded under the tag code: a control (std::shared_ptr<platform::Object>),
  // a number (platform::Value), or nothing (an empty std::any).
  virtual std::any getqmxUIBaseViewWithTag(const std::string& tagcode) {
    (void)tagcode;
    return {};
  }
};
