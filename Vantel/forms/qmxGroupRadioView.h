#pragma once
// qmxGroupRadioView: a row of choices of which at most one is checked. Each choice is a
// check box (qmxUICheckButton) in an equal slot across the width, captioned with the
// choice's title; its unchecked box shows the choice's own image and its checked box the
// image shared by the group. A tap on a choice checks it and silently unchecks the others
// (a tap on the checked one unchecks it); every change goes to the delegate (not
// retained) with the choice's index and state.
//
// Radio item string: "title|image name"; only the first two parts count, without "|"
// the image name is "", and an empty string is no choice. Check box i carries the view
// tag 4660 + i, by which the group finds it again.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/forms/qmxGroupRadioViewDelegate.h"
#include "Vantel/forms/qmxUIBaseViewCheckDelegate.h"
#include "platform/core/Value.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

class qmxGroupRadioView : public platform::View, public qmxUIBaseViewCheckDelegate {
 public:
  QMX_VIEW(qmxGroupRadioView, platform::View)

  // The view tag of the first choice's check box.
  static constexpr int64_t kFirstTag = 4660;
  static constexpr const char* kTitleKey = "qmxGroupRadioTitle";
  static constexpr const char* kImageKey = "qmxGroupRadioImage";

  static std::shared_ptr<qmxGroupRadioView> initWithFrame_andItems_withSelectedIamge(
      const platform::Rect& frame, const std::vector<std::string>& items,
      std::shared_ptr<const platform::Image> selectedImage);
  ~qmxGroupRadioView() override;

  // From a check box of the group: it becomes the choice, the others are unchecked
  // silently, and the delegate hears the index and the reported state.
  void qmxUIBaseView_checked(platform::View& control, bool checked) override;
  // Unchecks every check box of the group but the one of that index, silently.
  void updateStates(uint64_t index);
  void updateStates() { updateStates(selectedIndex_); }

  std::shared_ptr<qmxGroupRadioViewDelegate> qmxDelegate() const { return qmxDelegate_.lock(); }
  void setQmxDelegate(std::weak_ptr<qmxGroupRadioViewDelegate> delegate) { qmxDelegate_ = std::move(delegate); }
  // The choice last reported by a check box; setting it changes no check box.
  uint64_t selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(uint64_t index) { selectedIndex_ = index; }
  // Reaches only check boxes made afterwards.
  const std::shared_ptr<const platform::Image>& selectedImage() const { return selectedImage_; }
  void setSelectedImage(std::shared_ptr<const platform::Image> image) { selectedImage_ = std::move(image); }
  // The choices, a dictionary each (kTitleKey, kImageKey). New items change the slots at
  // the next layout; check boxes already made keep their captions and images.
  const std::vector<platform::Dictionary>& ayItems() const { return ayItems_; }
  void setAyItems(std::vector<platform::Dictionary> items);
  // Kept for the owner; the group never fills it.
  const std::vector<std::shared_ptr<platform::Object>>& ayControls() const { return ayControls_; }
  void setAyControls(std::vector<std::shared_ptr<platform::Object>> controls) { ayControls_ = std::move(controls); }

 protected:
  qmxGroupRadioView() = default;
  void layoutSubviews() override;

 private:
  std::weak_ptr<qmxGroupRadioViewDelegate> qmxDelegate_;
  uint64_t selectedIndex_ = 0;
  std::shared_ptr<const platform::Image> selectedImage_;
  std::vector<platform::Dictionary> ayItems_;
  std::vector<std::shared_ptr<platform::Object>> ayControls_;
};
