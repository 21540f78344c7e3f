#pragma once
// QMXTagView: a one-row strip of tag buttons made from tag item strings ("title|tag"),
// each given an equal share of the width, with a small triangle (the marker, the image
// "triangled.png") under the selected one. A tap, or a selection from code, slides the
// marker there in 0.2 seconds and tells the delegate. Every non-empty frame lays the
// strip out; every layout pass applies the theme colours again.
//
// An item is valid when it is not empty and holds a "|"; the tag is the second field read
// as an integer. Items whose tag an earlier item already has are skipped. Indices count
// the valid items of the current data, in order: the button of a tag that left the data
// is hidden and has no index. Buttons are kept by tag in the strip's own table (a tag may
// be used elsewhere in the screen, and 0 is a tag like any other), made once and reused.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxTagViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class QMXTagView : public platform::View {
 public:
  QMX_VIEW(QMXTagView, platform::View)

  static constexpr double kMarkerSlide = 0.2;
  static constexpr const char* kMarkerImage = "triangled.png";

  static std::shared_ptr<QMXTagView> init() { return View::create<QMXTagView>(); }

  void setFrame(const platform::Rect& frame) override;
  // The tap of a tag button; nothing for a button the strip does not show.
  void OnButtonClick(const std::shared_ptr<platform::Button>& sender);
  // Selects the tag at `index` from code and reports it; an index naming no tag shows
  // none selected, keeps the index and reports no button.
  void qmxTagView_setSelectIndex(const std::shared_ptr<platform::Object>& sender, int index);

  // Take effect at the next non-empty frame.
  const std::optional<std::vector<std::string>>& ayData() const { return ayData_; }
  void setAyData(std::optional<std::vector<std::string>> data) { ayData_ = std::move(data); }
  int64_t nDefaultSelectIndex() const { return nDefaultSelectIndex_; }
  void setNDefaultSelectIndex(int64_t index) { nDefaultSelectIndex_ = index; }
  double fFontSize() const { return fFontSize_; }
  void setFFontSize(double size) { fFontSize_ = size; }
  std::shared_ptr<qmxTagViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<qmxTagViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The buttons of the current valid items, in their order (the indices).
  const std::vector<std::shared_ptr<platform::Button>>& ayButton() const { return ayButton_; }
  // The button made for a tag, shown or not.
  std::shared_ptr<platform::Button> buttonForTag(int64_t tag) const;
  const std::shared_ptr<platform::ImageView>& selectedSegmentLayer() const { return selectedSegmentLayer_; }

  // Kept for the owner; the strip never reads them.
  const std::optional<platform::Color>& clBackground() const { return clBackground_; }
  void setClBackground(std::optional<platform::Color> color) { clBackground_ = std::move(color); }
  const std::shared_ptr<platform::ImageView>& imgView() const { return imgView_; }
  void setImgView(std::shared_ptr<platform::ImageView> view) { imgView_ = std::move(view); }
  const std::shared_ptr<platform::ImageView>& botImgView() const { return botImgView_; }
  void setBotImgView(std::shared_ptr<platform::ImageView> view) { botImgView_ = std::move(view); }
  bool isMarKet() const { return isMarKet_; }
  void setIsMarKet(bool on) { isMarKet_ = on; }

 protected:
  QMXTagView() = default;
  void layoutSubviews() override;

 private:
  struct Item {
    std::string title;
    int64_t tag = 0;
  };
  // The valid items of ayData in order, each tag once.
  std::vector<Item> validItems() const;
  platform::Font tagFont(bool selected) const;
  void select(const std::shared_ptr<platform::Button>& chosen);
  void slideMarker();

  std::optional<std::vector<std::string>> ayData_;
  std::vector<std::shared_ptr<platform::Button>> ayButton_;
  std::map<int64_t, std::shared_ptr<platform::Button>> buttons_;  // every button made, by tag
  int64_t nDefaultSelectIndex_ = 0;
  double fFontSize_ = 14;
  std::weak_ptr<qmxTagViewDelegate> delegate_;
  std::shared_ptr<platform::ImageView> selectedSegmentLayer_;
  std::optional<platform::Color> clBackground_;
  std::shared_ptr<platform::ImageView> imgView_;
  std::shared_ptr<platform::ImageView> botImgView_;
  bool isMarKet_ = false;
};
