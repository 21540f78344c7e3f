#pragma once
// PavoGuideViewController: the first-launch guide. Its pages lie side by side in a paging
// scroll view with a page indicator under them; the last page carries a check box and the
// start button. The guide slides in over the main window and is left with the start button
// or by dragging past the last page once it has been reached; leaving records in the user
// defaults that the guide was seen and for which version, and calls the host's completion.
//
// A page whose name ends in ".gif" plays the frames of that animated image once, three
// times as fast as the file says, when the page is first reached in a showing; the image
// comes from the folder "image" of the resource bundle. The default pages are PNGs; a host
// gives its own page names (setImageNameArray) to show animated pages.
//
// On a tablet the pages keep the artwork's proportions: each is scaled to fill its page and
// centred, its edges beyond the page cut. The check box then stands where it stands on a
// phone's page of the same artwork, beside the label drawn there, and grows with the
// artwork; on a phone it keeps its frame (80, 355, 15, 15).
//
// Leaving counts once per showing however often the user leaves during the slide, the
// indicator starts at the first page at every showing, the frames still to come are
// dropped when the guide hides, and a page from a drag is kept to the pages there are.
// One shared guide lives for the whole process. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Image;
class ImageView;
class Object;
class PageControl;
class ScrollView;
class Window;
}  // namespace platform

class PavoGuideViewController : public platform::ViewController, public platform::ScrollViewDelegate {
 public:
  QMX_OBJECT(PavoGuideViewController, platform::ViewController)

  static constexpr int64_t kPageTagBase = 4660;
  static constexpr double kSlideDuration = 0.4;
  // The check box of the last page on a phone.
  static inline const platform::Rect kCheckFrame{80, 355, 15, 15};
  // Page names by screen: a screen mode of 640 x 1136 pixels, and any other.
  static constexpr const char* kTallPageNames =
      "qmxStart_step1-568h,qmxStart_step2-568h,qmxStart_step3-568h,qmxStart_step4-568h,qmxStart_step5-568h";
  static constexpr const char* kPageNames = "qmxStart_step1,qmxStart_step2,qmxStart_step3,qmxStart_step4,qmxStart_step5";

  // The shared guide, made at the first call.
  static std::shared_ptr<PavoGuideViewController> sharedGuide();
  // Back to the first page, slides the shared guide in and tells the top screen of the
  // navigation controller that it disappeared.
  static void show();
  // Keeps the block as the completion of every later leaving, then show().
  static void showWithcompletion_(std::function<void()> block);
  static void hide();

  // A guide with its pages built and a white background.
  static std::shared_ptr<PavoGuideViewController> initWithNibName();
  PavoGuideViewController() = default;
  ~PavoGuideViewController() override;

  // The page names for the current screen.
  static std::vector<std::string> defaultImageNames();
  const std::vector<std::string>& imageNameArray() const { return imageNameArray_; }
  // The host's own pages, built again at once; empty: the default pages.
  void setImageNameArray(std::vector<std::string> names);

  const std::shared_ptr<platform::ScrollView>& pageScroll() const { return pageScroll_; }
  const std::shared_ptr<platform::PageControl>& pagecontroll() const { return pagecontroll_; }
  int64_t nPreIndex() const { return nPreIndex_; }
  bool animating() const { return animating_; }
  const std::function<void()>& blockcomple() const { return blockcomple_; }
  void setBlockcomple(std::function<void()> block) { blockcomple_ = std::move(block); }

  platform::Rect onscreenFrame() const;
  platform::Rect offscreenFrame() const;
  std::shared_ptr<platform::Window> mainWindow() const;

  void showGuide();
  void guideShown();
  void hideGuide();
  void guideHidden();

  void pressCheckButton(platform::Object& button);
  // Leaves the guide: hides it, records the defaults and calls the completion, once per
  // showing.
  void pressEnterButton(platform::Object* sender);

  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

  // Starts the animated image of page `page` when it is reached for the first time.
  void didAnimationShow(int64_t page);
  // Sets the image on the image view, on the main thread.
  void show(const std::shared_ptr<platform::ImageView>& imageView, std::shared_ptr<const platform::Image> image);

 protected:
  void viewDidLoad() override;

 private:
  void buildPages();

  std::vector<std::string> imageNameArray_;
  bool ownNames_ = false;
  std::shared_ptr<platform::ScrollView> pageScroll_;
  std::shared_ptr<platform::PageControl> pagecontroll_;
  int64_t nPreIndex_ = -1;
  bool animating_ = false;
  std::function<void()> blockcomple_;
  // The user left during the current showing (from the slide in until the next showing).
  bool left_ = false;
};
