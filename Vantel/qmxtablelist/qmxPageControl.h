#pragma once
// qmxPageControl: a page indicator drawn from a pattern string. Each character of the
// pattern is one page and names the image pair (normal, highlighted) registered under it,
// so pages can carry different marks; the dot of the current page shows its highlighted
// image. The dots are image views rebuilt at every layout, placed in one row centred in
// the indicator, 5 points apart. The label's own text is not used.
//
// Pages are counted in UTF-16 units of the pattern, as the platform counts characters; a
// key is one unit (a character outside the basic plane gives two keys that have no
// images). A character without images gives a dot of size zero that still takes its
// share of the centring. The width used for centring is at least 15 points, even for
// smaller images, while the dots advance by their own width.
//
// Taps: the indicator adds no recogniser itself. An owner attaches one with the target
// method "tapped:" (or calls tapped directly), best to the indicator with its user
// interaction on: the dots are rebuilt at every layout, so one attached to a dot lasts
// only until then. A tap on a dot makes its page current; a tap beside the dots changes
// nothing.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/qmxtablelist/qmxPageControlDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class qmxPageControl : public platform::Label {
 public:
  QMX_VIEW(qmxPageControl, platform::Label)

  // Least width of an image used for centring the row, and the gap between two dots.
  static constexpr double kMinImageWidth = 15;
  static constexpr double kDotGap = 5;

  // Stores the pair under `key` (a missing highlighted image leaves the pair without
  // one: that dot then shows its normal image when current) and takes the normal image's
  // size for the centring; the dots follow at the next layout.
  void setImage(std::shared_ptr<const platform::Image> normal, std::shared_ptr<const platform::Image> highlighted,
                const std::string& key);
  const std::string& pattern() const { return pattern_; }
  // The dots follow at the next layout.
  void setPattern(std::string pattern);
  int64_t numberOfPages() const;
  int64_t page() const { return page_; }
  // Stores the page without a range check (a page outside the pattern highlights no dot),
  // lays the dots out at once and tells the delegate.
  void setPage(int64_t page);
  std::shared_ptr<qmxPageControlDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<qmxPageControlDelegate> delegate) { delegate_ = std::move(delegate); }
  // The size of the last normal image registered, as raised by the layout.
  platform::Size szImage() const { return szImage_; }

  // A new dot for `key`: an image view of the key's normal image (none for a key without
  // images), sized to it, taking touches.
  std::shared_ptr<platform::ImageView> imageViewForKey(const std::string& key) const;
  // The dots on show, in page order.
  const std::vector<std::shared_ptr<platform::ImageView>>& dots() const { return dots_; }
  // A tap seen by `recognizer`: on a dot (the recogniser's view, or the dot under the
  // touch when the recogniser sits on the indicator) that dot's page becomes current.
  // Anything else (beside the dots, another view) changes nothing and tells no one.
  void tapped(platform::GestureRecognizer& recognizer);
  // Forgets the images, the dots, the pattern and the page.
  void removeAllObjects();

 protected:
  qmxPageControl() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  struct ImagePair {
    std::shared_ptr<const platform::Image> normal;
    std::shared_ptr<const platform::Image> highlighted;
  };

  void layoutDots();

  std::string pattern_;
  int64_t page_ = 0;
  std::weak_ptr<qmxPageControlDelegate> delegate_;
  std::map<std::string, ImagePair> images_;
  std::vector<std::shared_ptr<platform::ImageView>> dots_;
  platform::Size szImage_;
};
