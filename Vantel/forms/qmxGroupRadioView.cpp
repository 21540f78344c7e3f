#include "Vantel/forms/qmxGroupRadioView.h"

#include "Kestrum/base/qmxImagePrivate.h"
#include "Vantel/forms/qmxUICheckButton.h"
#include "platform/core/Text.h"

std::shared_ptr<qmxGroupRadioView> qmxGroupRadioView::initWithFrame_andItems_withSelectedIamge(
    const platform::Rect& frame, const std::vector<std::string>& items,
    std::shared_ptr<const platform::Image> selectedImage) {
  auto group = platform::View::create<qmxGroupRadioView>(frame);
  for (const std::string& item : items) {
    if (item.empty()) continue;
    const std::vector<std::string> parts = platform::split(item, "|");
    platform::Dictionary choice;
    choice.set(kTitleKey, platform::Value(parts[0]));
    choice.set(kImageKey, platform::Value(parts.size() > 1 ? parts[1] : std::string()));
    group->ayItems_.push_back(std::move(choice));
  }
  group->selectedImage_ = std::move(selectedImage);
  return group;
}

qmxGroupRadioView::~qmxGroupRadioView() {
  ayItems_.clear();
  ayControls_.clear();
}

void qmxGroupRadioView::setAyItems(std::vector<platform::Dictionary> items) {
  ayItems_ = std::move(items);
  setNeedsLayout();
}

void qmxGroupRadioView::layoutSubviews() {
  View::layoutSubviews();
  const size_t n = ayItems_.size();
  if (n == 0) return;
  const double slot = bounds().width() / static_cast<double>(n);
  const double height = bounds().height();
  for (size_t i = 0; i < n; ++i) {
    const platform::Rect frame(static_cast<double>(i) * slot, 0, slot, height);
    const int64_t tag = kFirstTag + static_cast<int64_t>(i);
    if (auto existing = viewWithTag(tag); existing && existing.get() != this) {
      existing->setFrame(frame);
      continue;
    }
    const platform::Value* title = ayItems_[i].find(kTitleKey);
    const platform::Value* image = ayItems_[i].find(kImageKey);
    const std::string* titleText = title ? title->asString() : nullptr;
    const std::string* imageName = image ? image->asString() : nullptr;
    auto box = qmxUICheckButton::initWithProperty(platform::format("tag=%d|type=left|title=%s|textalignment=left|font=12|",
                                                                   static_cast<int>(tag),
                                                                   titleText ? titleText->c_str() : ""));
    box->setCheckButtonImage(imageName ? imageQmxNamed(*imageName) : nullptr, platform::ControlState::Normal);
    box->setCheckButtonImage(nullptr, platform::ControlState::Highlighted);
    box->setCheckButtonImage(selectedImage_, platform::ControlState::Selected);
    box->setQmxdelegate(std::dynamic_pointer_cast<qmxUIBaseViewCheckDelegate>(shared_from_this()));
    box->setFrame(frame);
    box->setTag(tag);
    addSubview(box);
  }
}

void qmxGroupRadioView::qmxUIBaseView_checked(platform::View& control, bool checked) {
  const std::shared_ptr<platform::Object> keep = shared_from_this();
  selectedIndex_ = static_cast<uint64_t>(control.tag() - kFirstTag);
  updateStates();
  if (auto d = qmxDelegate()) d->qmxGroupRadioView_selectAtIndex_forState(*this, selectedIndex_, checked);
}

void qmxGroupRadioView::updateStates(uint64_t index) {
  const size_t n = ayItems_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i == index) continue;
    auto view = viewWithTag(kFirstTag + static_cast<int64_t>(i));
    if (auto box = std::dynamic_pointer_cast<qmxUICheckButton>(view)) box->setCheckButtonState(false);
  }
}
