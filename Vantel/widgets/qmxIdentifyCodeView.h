#pragma once
// qmxIdentifyCodeView: a short random verification code drawn as scattered characters in
// random colours over random dashed lines; isValid checks what the user typed against it.
// A tap (where the host lets the view take touches) asks for a new code.
//
// A code is made by qmxRefresh, by a change of the view's size and before the first
// display, never while drawing: the drawing only shows the picture made with the code, so
// the view looks the same however often it is drawn and isValid checks what is on screen.
// Its randomness comes from the kernel's generator unless a test gives its own source.
//
// Below the sizes the picture needs (a length under 1, a view narrower than its
// characters) every spread is at least one point and nothing divides by 0. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/Path.h"

namespace platform {
class TapGestureRecognizer;
}

class qmxIdentifyCodeView : public platform::Label, public platform::GestureRecognizerDelegate {
 public:
  QMX_VIEW(qmxIdentifyCodeView, platform::Label)

  // A random 32-bit value, or nothing when the source fails (no code is made then).
  using RandomSource = std::function<std::optional<uint32_t>()>;

  static constexpr double kFontSize = 18;
  static constexpr int kNoiseLines = 8;

  static std::shared_ptr<qmxIdentifyCodeView> init();
  static std::shared_ptr<qmxIdentifyCodeView> initWithFrame(const platform::Rect& frame);
  static std::shared_ptr<qmxIdentifyCodeView> initWithFrame(const platform::Rect& frame, int64_t length,
                                                            bool bJustNumber);

  // The kernel's generator.
  static std::optional<uint32_t> systemRandom();
  // The source of the codes made from now on; nullptr puts the kernel's generator back.
  void setRandomSource(RandomSource source);

  // A new code and picture; the background becomes clBackground when it is set.
  void qmxRefresh();
  // Whether `typed` is the code shown, letter case ignored; NO for nothing typed or when no
  // code has been made.
  bool isValid(std::string_view typed) const;

  int64_t nLength() const { return nLength_; }
  // From the next code on.
  void setNLength(int64_t length) { nLength_ = length; }
  bool bJustNumber() const { return bJustNumber_; }
  void setBJustNumber(bool digitsOnly) { bJustNumber_ = digitsOnly; }
  // The code shown; nothing before the first one.
  const std::optional<std::string>& nsCode() const { return nsCode_; }
  void setNsCode(std::optional<std::string> code) { nsCode_ = std::move(code); }
  const std::optional<platform::Color>& clBackground() const { return clBackground_; }
  void setClBackground(std::optional<platform::Color> color) { clBackground_ = std::move(color); }
  const std::shared_ptr<platform::TapGestureRecognizer>& tap() const { return tap_; }

  // The picture of the code shown.
  struct Glyph {
    std::string character;
    platform::Rect rect;
    platform::Color color;
  };
  struct Line {
    platform::Point from;
    platform::Point to;
    platform::Color color;
  };
  const std::vector<Glyph>& glyphs() const { return glyphs_; }
  const std::vector<Line>& lines() const { return lines_; }
  const std::vector<double>& dash() const { return dash_; }

  void drawRect(platform::Context& context, const platform::Rect& rect) const override;

 protected:
  qmxIdentifyCodeView() = default;
  void init(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  std::optional<uint32_t> next();
  // Uniform below `bound` (at least 1), without the bias of a plain remainder.
  std::optional<uint32_t> uniform(uint32_t bound);
  // The code and its picture for the current size; false (and no code) when the source fails.
  bool makeCode();

  int64_t nLength_ = 5;
  bool bJustNumber_ = false;
  std::optional<std::string> nsCode_;
  std::optional<platform::Color> clBackground_;
  std::shared_ptr<platform::TapGestureRecognizer> tap_;
  RandomSource random_;
  std::optional<platform::Size> codeSize_;  // the size the code was made for
  std::vector<Glyph> glyphs_;
  std::vector<Line> lines_;
  std::vector<double> dash_;
};
