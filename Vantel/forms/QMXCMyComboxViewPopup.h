#pragma once
// QMXCMyComboxViewPopup: the popup the picker combo hands to the host's screen from
// system 8 on, standing in for the platform's alert controller in its action-sheet
// style: a screen whose view is a white rounded panel kWidth x kHeight that holds the
// wheel. It has a title and a message (blank texts that make room for the wheel) and no
// actions; the host presents it where it likes and keeps it as long as it is shown.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class QMXCMyComboxViewPopup : public platform::ViewController {
 public:
  QMX_OBJECT(QMXCMyComboxViewPopup, platform::ViewController)

  // The platform's numbering of the preferred styles.
  enum class Style { ActionSheet = 0, Alert = 1 };

  static constexpr double kWidth = 305;
  static constexpr double kHeight = 250;

  static std::shared_ptr<QMXCMyComboxViewPopup> alertControllerWithTitle(std::string title, std::string message,
                                                                          Style preferredStyle);

  const std::string& message() const { return message_; }
  Style preferredStyle() const { return preferredStyle_; }

 protected:
  void loadView() override;

 private:
  std::string message_;
  Style preferredStyle_ = Style::ActionSheet;
};
