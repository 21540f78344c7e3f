/*
 * Keeps a row of image views in step with a pattern string and a current page. setImage,
 * setPattern and removeAllObjects ask for a layout, while setPage rebuilds the row itself before
 * it calls the delegate; both ways end in layoutDots, which drops the old dots and makes new ones.
 * Taps arrive through a method registry entry and finish in setPage, so a tap and a direct call
 * reach the delegate alike.
 */
#include "Vantel/qmxtablelist/qmxPageControl.h"

#include <algorithm>

#include "platform/core/MethodRegistry.h"
#include "platform/core/Text.h"

namespace {

// Owners attach tap recognisers with the target method "tapped:"; registered before
// main, so a host's own registration made later wins.
const bool g_methodsRegistered = [] {
  platform::MethodRegistry::shared().addMethod(
      qmxPageControl::staticClassName(), "tapped:", [](platform::Object& self, const std::any& sender, const std::any&) {
        // Either cast may give null, for another kind of object or a sender that is no recogniser;
        // the call then does nothing and returns an empty value.
        auto* control = dynamic_cast<qmxPageControl*>(&self);
        auto recognizer = std::dynamic_pointer_cast<platform::GestureRecognizer>(platform::anyObject(sender));
        if (control && recognizer) control->tapped(*recognizer);
        return std::any();
      });
  return true;
}();

}  // namespace

void qmxPageControl::init(const platform::Rect& frame) {
  (void)g_methodsRegistered;
  Label::init(frame);
}

void qmxPageControl::setImage(std::shared_ptr<const platform::Image> normal,
                              std::shared_ptr<const platform::Image> highlighted, const std::string& key) {
  // The size has to be read before the next statement moves `normal` away.
  szImage_ = normal ? normal->size() : platform::Size{};
  images_[key] = ImagePair{std::move(normal), std::move(highlighted)};
  setNeedsLayout();
}

void qmxPageControl::setPattern(std::string pattern) {
  if (pattern == pattern_) return;
  // page_ is left as it was, so after a change to a shorter pattern it may lie past the last dot.
  pattern_ = std::move(pattern);
  setNeedsLayout();
}

int64_t qmxPageControl::numberOfPages() const { return static_cast<int64_t>(platform::utf16Length(pattern_)); }

void qmxPageControl::setPage(int64_t page) {
  page_ = page;
  // The row is rebuilt first, so the delegate already finds the new dots when it is called.
  layoutDots();
  if (auto d = delegate()) d->qmxPageControl_didUpdateTpPage(*this, page);
}

std::shared_ptr<platform::ImageView> qmxPageControl::imageViewForKey(const std::string& key) const {
  std::shared_ptr<const platform::Image> normal;
  if (auto it = images_.find(key); it != images_.end()) normal = it->second.normal;
  auto dot = platform::View::create<platform::ImageView>(
      platform::Rect({0, 0}, normal ? normal->size() : platform::Size{}));
  dot->setImage(normal);
  dot->setUserInteractionEnabled(true);
  return dot;
}

void qmxPageControl::tapped(platform::GestureRecognizer& recognizer) {
  // This reference keeps a tapped dot alive while setPage empties dots_.
  const std::shared_ptr<platform::View> view = recognizer.view();
  if (!view) return;
  std::optional<int64_t> index;
  for (size_t i = 0; i < dots_.size(); ++i)
    if (dots_[i] == view) index = static_cast<int64_t>(i);
  // A recogniser on the indicator itself: the dot under the touch, if any.
  if (!index && view.get() == this) {
    // The dots are direct subviews, so their frames and this point share one coordinate system.
    const platform::Point p = recognizer.locationInView(this);
    for (size_t i = 0; i < dots_.size(); ++i)
      if (dots_[i]->frame().contains(p)) index = static_cast<int64_t>(i);
  }
  if (index) setPage(*index);
}

void qmxPageControl::removeAllObjects() {
  images_.clear();
  for (const auto& dot : dots_) dot->removeFromSuperview();
  dots_.clear();
  pattern_.clear();
  // The delegate is not told of this return to page 0.
  page_ = 0;
  setNeedsLayout();
}

void qmxPageControl::layoutSubviews() {
  Label::layoutSubviews();
  layoutDots();
}

void qmxPageControl::layoutDots() {
  for (const auto& dot : dots_) dot->removeFromSuperview();
  dots_.clear();
  if (pattern_.empty()) return;
  const int64_t n = numberOfPages();
  // The raised width is stored, so szImage() reports it after a layout.
  szImage_.width = std::max(szImage_.width, kMinImageWidth);
  const platform::Rect b = bounds();
  // Three pages 15 wide in an indicator 100 wide: (100 - 2 x 5 - 3 x 15) / 2 = 22.5, which puts
  // the dots at 22.5, 42.5 and 62.5 and leaves 22.5 on the right.
  double x = (b.width() - static_cast<double>(n - 1) * kDotGap - static_cast<double>(n) * szImage_.width) / 2;
  const double y = (b.height() - szImage_.height) / 2;
  for (int64_t i = 0; i < n; ++i) {
    const std::string key = platform::utf16Substring(pattern_, static_cast<size_t>(i), 1);
    auto dot = imageViewForKey(key);
    const platform::Size size = dot->bounds().size;
    dot->setFrame(platform::Rect(x, y, size.width, size.height));
    // The frame was set from the normal image, so a highlighted image of another size does not
    // shift the row.
    if (i == page_) {
      if (auto it = images_.find(key); it != images_.end() && it->second.highlighted) dot->setImage(it->second.highlighted);
    }
    addSubview(dot);
    dots_.push_back(dot);
    x += size.width + kDotGap;
  }
}
