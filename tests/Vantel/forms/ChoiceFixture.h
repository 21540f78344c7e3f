#pragma once
// What the tests of the choice controls share: the forms fixture, images of given sizes
// written into the resource bundle, taps through the window, and recorders of the check
// and button callbacks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Vantel/forms/qmxUIBaseViewCheckDelegate.h"
#include "Vantel/forms/qmxUIButtonDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/Vantel/forms/FormsFixture.h"
#include "tests/support/ViewTaps.h"

namespace formstest {

// "checked:<tag>:<0|1>" per report, the tag being the control's view tag.
class CheckRecorder : public qmxUIBaseViewCheckDelegate {
 public:
  std::vector<std::string> log;
  void qmxUIBaseView_checked(platform::View& control, bool checked) override {
    log.push_back("checked:" + std::to_string(control.tag()) + ":" + (checked ? "1" : "0"));
  }
};

// Writes "check" and "click" down; its data check answers `pass`, or it does not answer
// when `answers` is off.
class ButtonRecorder : public qmxUIButtonDelegate {
 public:
  std::vector<std::string> log;
  bool answers = true;
  bool pass = true;
  void OnButtonClick(platform::View&) override { log.push_back("click"); }
  std::optional<bool> OnCheckData(platform::View&) override {
    if (!answers) return std::nullopt;
    log.push_back("check");
    return pass;
  }
};

class ChoiceFixture : public FormsFixture {
 protected:
  // An image of one colour in the resource bundle's image folder.
  void writeImage(const std::string& name, double width, double height) {
    const auto image = platform::Image::withColor(platform::Color(0.2, 0.4, 0.8), {width, height});
    const platform::Data png = image->pngData();
    app.writeBundleFile("image/" + name, std::string(png.begin(), png.end()));
  }

  // A tap at the middle of a view, through the window it shows in.
  void tapView(const platform::View& view) { testsupport::tapMiddleOf(view); }
};

}  // namespace formstest
