#pragma once
// qmxMessageLabel: the toast, a short message in a rounded box over the key window on a
// dimmed background. It fades in over 0.5 seconds, stays 2 seconds, then fades out and
// goes; a touch anywhere closes it earlier. The box grows with the text, measured within
// the screen's content area; a style dictionary may change font, colours, alignment,
// corner radius and vertical position.
//
// The first toast (or message box) over a key window lays the dimming view (tag
// kBackViewTag) there; later ones use it, and the closing of the one that made it takes it
// away for all.
//
// Main thread only; the timer and the animations run on the main run loop.

#include <any>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The style dictionary, keys looked up exactly. Values are untyped objects, as invocation
// by method name carries them: "qmxLabelContentFont" a platform::Font; "qmxLabelTextColor"
// and "qmxLabelBackgroudnColor" a platform::Color; "qmxLabelTextAligment" and
// "qmxLabelShowPosition" anything with an integer value, "qmxLabelCornRadius" anything with
// a float value (a platform::Value, a number or a text). A value of another type is passed
// over.
using qmxMessageLabelAttributes = std::map<std::string, std::any, std::less<>>;

class qmxMessageLabel : public platform::View {
 public:
  QMX_VIEW(qmxMessageLabel, platform::View)

  // Tag of the dimming view that toasts and message boxes share.
  static constexpr int64_t kBackViewTag = 629145;
  static constexpr double kShowSeconds = 2.0;
  static constexpr double kFadeInSeconds = 0.5;
  static constexpr double kFadeOutSeconds = 0.2;

  void setArrtibuteForShow(const qmxMessageLabelAttributes& attributes);
  // Shows the toast over the application's key window; `view` is not used.
  void ShowForView(const std::shared_ptr<platform::View>& view);
  // Takes the dimming view away at once and fades the toast out.
  void hide();
  // End of the closing fade named `animationID`.
  void animationDidStop(std::string_view animationID, bool finished);

  void touchesEnded(const platform::Touches& touches) override;

  // > 0: the platform's alignment code (1 centred, 2 right); 0 or less: centred for one
  // line, left for more.
  int32_t nTextAlignment() const { return nTextAlignment_; }
  void setNTextAlignment(int32_t alignment) { nTextAlignment_ = alignment; }
  float fCornRadius() const { return fCornRadius_; }
  void setFCornRadius(float radius) { fCornRadius_ = radius; }
  // 1 low, 2 high, any other value centred.
  int32_t nShowPosition() const { return nShowPosition_.load(); }
  void setNShowPosition(int32_t position) { nShowPosition_ = position; }
  const std::shared_ptr<platform::Label>& pLabel() const { return pLabel_; }
  const platform::Font& pContentFont() const { return pContentFont_; }
  void setPContentFont(const platform::Font& font) { pContentFont_ = font; }
  // Kept for callers; the toast draws no title.
  const platform::Font& pTitleFont() const { return pTitleFont_; }
  void setPTitleFont(const platform::Font& font) { pTitleFont_ = font; }
  const std::optional<std::string>& nsContent() const { return nsContent_; }
  void setNsContent(std::optional<std::string> content) { nsContent_ = std::move(content); }
  // The dimming view, when this toast made it.
  const std::shared_ptr<platform::View>& pBackView() const { return pBackView_; }
  const platform::Color& pBackColor() const { return pBackColor_; }
  void setPBackColor(const platform::Color& color) { pBackColor_ = color; }
  const platform::Color& pTextColor() const { return pTextColor_; }
  void setPTextColor(const platform::Color& color) { pTextColor_ = color; }
  // Kept for callers; no effect on the toast.
  double fTime() const { return fTime_; }
  void setFTime(double time) { fTime_ = time; }

 protected:
  qmxMessageLabel() = default;
  void init(const platform::Rect& frame) override;

 private:
  int32_t nTextAlignment_ = -1;
  float fCornRadius_ = 2.5f;
  std::atomic<int32_t> nShowPosition_{0};
  std::shared_ptr<platform::Label> pLabel_;
  platform::Font pContentFont_;
  platform::Font pTitleFont_;
  std::optional<std::string> nsContent_;
  std::shared_ptr<platform::View> pBackView_;
  platform::Color pBackColor_ = platform::Color::gray();
  platform::Color pTextColor_ = platform::Color::black();
  double fTime_ = 0;
};

// Creates a toast over the main screen, sets the text and shows it on the key window; the
// caller does not own it. An empty text shows nothing (the toast is returned all the same).
std::shared_ptr<qmxMessageLabel> qmxAfxMessageLabel(std::string_view text);
// The same with a style dictionary (nullptr: none).
std::shared_ptr<qmxMessageLabel> qmxAfxMessageLabelWithArrtibutes(std::string_view text,
                                                                 const qmxMessageLabelAttributes* attributes);
