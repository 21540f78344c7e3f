#pragma once
// ActivityIndicatorView: the spinner. Twelve spokes round the centre, the leading one
// brightest; while animating the lead moves on one spoke every kStepSeconds on the
// shared clock (a repeating main-loop timer, so tests move it with the manual clock).
// Stopped, it is hidden when hidesWhenStopped (the default). Its size follows the style.

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace platform {

class Timer;

// The platform's numbering.
enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
 public:
  QMX_VIEW(ActivityIndicatorView, View)

  static constexpr int kSpokes = 12;
  static constexpr double kStepSeconds = 1.0 / kSpokes;

  // A stopped indicator of the style's size at (0, 0).
  static std::shared_ptr<ActivityIndicatorView> withStyle(ActivityIndicatorViewStyle style);
  // 37 points square for the large style, 20 for the others.
  static Size sizeForStyle(ActivityIndicatorViewStyle style);

  ~ActivityIndicatorView() override;

  ActivityIndicatorViewStyle style() const { return style_; }
  // Resizes the view to the style's size, keeping its centre.
  void setStyle(ActivityIndicatorViewStyle style);
  // White for the white styles, grey for the grey one.
  Color color() const;

  // Shows the indicator and starts moving; a second start changes nothing.
  void startAnimating();
  // Stops moving (and hides when hidesWhenStopped).
  void stopAnimating();
  bool isAnimating() const { return timer_ != nullptr; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  // The spoke drawn brightest, 0 (straight up) to kSpokes - 1 clockwise.
  int leadingSpoke() const { return lead_; }

  Size sizeThatFits(Size size) const override;
  void drawRect(Context& context, const Rect& rect) const override;

 protected:
  ActivityIndicatorView() = default;
  void init(const Rect& frame) override;

 private:
  void step();

  ActivityIndicatorViewStyle style_ = ActivityIndicatorViewStyle::White;
  bool hidesWhenStopped_ = true;
  int lead_ = 0;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform
