#pragma once
// QMXUITextField: a text field of the forms that shows where it is touched and when it
// has the focus by recolouring its border and background, and keeps a few values for its
// owner (a row number, a check flag and a keyboard delegate, which it retains).

#include <cstdint>
#include <memory>

#include "Vantel/forms/qmxSysKeyboardDelegate.h"
#include "Vantel/forms/qmxUITextField.h"

class QMXUITextField : public qmxUITextField {
 public:
  QMX_VIEW(QMXUITextField, qmxUITextField)

  static std::shared_ptr<QMXUITextField> initWithProperty(std::string_view property);

  bool bNeedCheck() const { return bNeedCheck_; }
  void setBNeedCheck(bool on) { bNeedCheck_ = on; }
  int64_t nNumberofRow() const { return nNumberofRow_; }
  void setNNumberofRow(int64_t row) { nNumberofRow_ = row; }
  const std::shared_ptr<qmxSysKeyboardDelegate>& m_pDelegate() const { return m_pDelegate_; }
  void setM_pDelegate(std::shared_ptr<qmxSysKeyboardDelegate> delegate) { m_pDelegate_ = std::move(delegate); }

  platform::Rect textRectForBounds(const platform::Rect& bounds) const override;
  platform::Rect editingRectForBounds(const platform::Rect& bounds) const override;
  void touchesBegan(const platform::Touches& touches) override;
  void touchesEnded(const platform::Touches& touches) override;
  // The field's own focus handling, then the focus colours and centred text; posts
  // "QMX_ShowKeyBoard" once more.
  bool becomeFirstResponder() override;

 protected:
  QMXUITextField() = default;

 private:
  bool bNeedCheck_ = false;
  int64_t nNumberofRow_ = 0;
  std::shared_ptr<qmxSysKeyboardDelegate> m_pDelegate_;
};
