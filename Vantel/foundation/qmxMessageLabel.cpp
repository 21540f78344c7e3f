/*
 * Builds the toast, sizes its box from the measured text and takes it off the key window again.
 * The two free functions create a view as large as the screen, give it text and style, then call
 * ShowForView, which lays out the label, adds the dimming view and the toast, and starts the fade
 * and a timer. Timer and touch both end in hide(), whose fade hands over to animationDidStop for
 * the removal. Text and style must be in place before ShowForView, which reads them while it lays
 * out.
 */
#include "Vantel/foundation/qmxMessageLabel.h"

#include <cmath>
#include <string>

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxNoticeRotation.h"
#include "platform/core/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::Rect;

namespace {

// Layout of the content area within the toast, in points.
constexpr double kContentLeft = 34;
constexpr double kContentTop = 39;
constexpr double kContentSideMargins = 68;     // 64 + 4
constexpr double kContentVerticalMargins = 84;  // 5 + 39 + 2 + 32 + 6
constexpr double kOneLineMinHeight = 62;
constexpr double kLineAllowance = 3;
constexpr double kManyLinesLineHeight = 20;
constexpr double kHighPositionOffset = 44;
constexpr int kLogTraces = 0x04;

// The pointer form of any_cast matches the exact stored type only, so each accepted type needs its
// own branch. Anything else gives nullopt, and the caller then keeps its present value.
std::optional<double> numberOf(const std::any& value) {
  if (const auto* v = std::any_cast<platform::Value>(&value)) return v->doubleValue();
  if (const auto* v = std::any_cast<int>(&value)) return *v;
  if (const auto* v = std::any_cast<int64_t>(&value)) return static_cast<double>(*v);
  if (const auto* v = std::any_cast<double>(&value)) return *v;
  if (const auto* v = std::any_cast<float>(&value)) return *v;
  if (const auto* v = std::any_cast<std::string>(&value)) return platform::Value(*v).doubleValue();
  if (const auto* v = std::any_cast<const char*>(&value)) return platform::Value(*v).doubleValue();
  return std::nullopt;
}

// Value objects and texts convert straight to an integer; handing them to numberOf first would
// take them through a double. The plain number types do go that way.
std::optional<int32_t> integerOf(const std::any& value) {
  if (const auto* v = std::any_cast<platform::Value>(&value)) return v->intValue();
  if (const auto* v = std::any_cast<std::string>(&value)) return platform::Value(*v).intValue();
  if (const auto* v = std::any_cast<const char*>(&value)) return platform::Value(*v).intValue();
  if (auto n = numberOf(value)) return platform::Value(*n).intValue();
  return std::nullopt;
}

// The result points into the caller's map, so it is good only while that entry exists.
const std::any* find(const qmxMessageLabelAttributes& attributes, std::string_view key) {
  auto it = attributes.find(key);
  return it == attributes.end() ? nullptr : &it->second;
}

void trace(std::string_view text) {
  if (g_qmxLogLevel.load() & kLogTraces) qmxConsoleLog(text);
}

}  // namespace

void qmxMessageLabel::init(const Rect& frame) {
  View::init(frame);
  pContentFont_ = platform::Font::named(g_nsFontName.get(), 14);
  pTitleFont_ = platform::Font::named(g_nsFontNameBold.get(), 18);
}

// Each key stands alone: a missing key or a value of the wrong type leaves that field as it was.
// Only fields change here, so an existing label is not restyled by this call.
void qmxMessageLabel::setArrtibuteForShow(const qmxMessageLabelAttributes& attributes) {
  if (const auto* v = find(attributes, "qmxLabelContentFont")) {
    if (const auto* font = std::any_cast<platform::Font>(v)) pContentFont_ = *font;
  }
  if (const auto* v = find(attributes, "qmxLabelTextColor")) {
    if (const auto* color = std::any_cast<Color>(v)) pTextColor_ = *color;
  }
  if (const auto* v = find(attributes, "qmxLabelBackgroudnColor")) {
    if (const auto* color = std::any_cast<Color>(v)) pBackColor_ = *color;
  }
  if (const auto* v = find(attributes, "qmxLabelTextAligment")) {
    if (auto n = integerOf(*v)) nTextAlignment_ = *n;
  }
  if (const auto* v = find(attributes, "qmxLabelCornRadius")) {
    if (auto n = numberOf(*v)) fCornRadius_ = static_cast<float>(*n);
  }
  if (const auto* v = find(attributes, "qmxLabelShowPosition")) {
    if (auto n = integerOf(*v)) nShowPosition_ = *n;
  }
}

void qmxMessageLabel::ShowForView(const std::shared_ptr<platform::View>& view) {
  (void)view;
  // With no text, no key window or an unlisted orientation, the method returns before it has added
  // a view or started the timer.
  if (!nsContent_ || nsContent_->empty()) return;
  auto key = platform::Window::keyWindow();
  if (!key) return;
  const platform::Environment env = platform::Environment::current();
  switch (env.statusBarOrientation) {
    case platform::InterfaceOrientation::Portrait:
    case platform::InterfaceOrientation::PortraitUpsideDown:
    case platform::InterfaceOrientation::LandscapeLeft:
    case platform::InterfaceOrientation::LandscapeRight: break;
    default: return;
  }
  setTransform(platform::AffineTransform::rotation(qmxNoticeRotation(env.statusBarOrientation)));
  setFrame(key->frame());

  // The status bar's thickness: its frame is in screen coordinates, so in landscape that is
  // its width.
  const Rect statusBar = env.statusBarFrame();
  const double statusBarHeight = env.isLandscape() ? statusBar.width() : statusBar.height();
  // For a portrait window of 320 by 480 with a 20 point status bar this gives 320 - 68 = 252 wide
  // and 480 - 20 - 84 = 376 high.
  const Rect content(kContentLeft, kContentTop, bounds().size.width - kContentSideMargins,
                     frame().height() - statusBarHeight - kContentVerticalMargins);

  // The line count divides by the line height, so it is at least a point.
  double line = std::max(1.0, std::floor(pContentFont_.lineHeight()));
  const platform::Size measured =
      platform::TextMeasurer::current()->sizeWrapped(*nsContent_, pContentFont_, content.width(),
                                                     platform::LineBreakMode::CharWrap, content.height());
  const double measuredHeight = std::floor(measured.height);
  // Rounds up to whole lines: with a line of 16, a height of 40 gives 2 and a remainder of 8, so
  // 3. The remainder is taken from the floored height, so 32.4 stays at 2 lines.
  int64_t n = static_cast<int64_t>(std::floor(measured.height / line));
  if (std::fmod(measuredHeight, line) != 0) ++n;

  double boxHeight = 0;
  if (n <= 1) {
    // A line of 16 gives 55, so the minimum of 62 applies; only lines above 23 points make the box
    // taller.
    boxHeight = std::max(kOneLineMinHeight, std::floor(line + kContentTop));
  } else if (n <= 4) {
    // Two to four lines get one spare line and 3 more points each: 3 lines of 16 become 4 * 19 =
    // 76. The raised n still counts as several lines in the alignment choice below.
    ++n;
    line += kLineAllowance;
    boxHeight = static_cast<double>(n) * line;
  } else {
    // From five lines on, the font's own height no longer counts: 6 lines give 120.
    line = kManyLinesLineHeight;
    boxHeight = static_cast<double>(n) * line;
  }

  double top = 0;
  // With content 376 high from 39 and a box of 76, position 1 gives 300, position 2 gives 83 and
  // the default 39 + 150 = 189.
  switch (nShowPosition_.load()) {
    case 1: top = content.height() - boxHeight; break;  // from the toast's top, as the box always sat
    case 2: top = content.origin.y + kHighPositionOffset; break;
    default: top = content.origin.y + (content.height() - boxHeight) / 2; break;
  }

  const Rect box(kContentLeft, top, content.width(), boxHeight);
  // Font, colours, corner radius and frame reach the label only when it is made; text and
  // alignment are set at each showing.
  if (!pLabel_) {
    pLabel_ = View::create<platform::Label>(box);
    pLabel_->setFont(pContentFont_);
    pLabel_->setNumberOfLines(0);
    pLabel_->setClipsToBounds(true);
    pLabel_->layer().setCornerRadius(fCornRadius_);
    pLabel_->setTextAlignment(platform::TextAlignment::Center);
    pLabel_->setTextColor(pTextColor_);
    pLabel_->setBackgroundColor(pBackColor_);
    addSubview(pLabel_);
    layer().setCornerRadius(fCornRadius_);
  }
  pLabel_->setText(*nsContent_);
  if (nTextAlignment_ > 0)
    pLabel_->setTextAlignment(static_cast<platform::TextAlignment>(nTextAlignment_));
  else
    pLabel_->setTextAlignment(n <= 1 ? platform::TextAlignment::Center : platform::TextAlignment::Left);

  setCenter(key->center());

  // Added before the toast, so that the toast lies above it. When the window already has one,
  // pBackView_ is not set here, and hide() leaves the other's view alone.
  if (!key->viewWithTag(kBackViewTag)) {
    pBackView_ = View::create(Rect({0, 0}, bounds().size));
    pBackView_->setBackgroundColor(Color::black().withAlpha(0.3));
    pBackView_->setTag(kBackViewTag);
    pBackView_->setUserInteractionEnabled(true);
    key->addSubview(pBackView_);
  }

  // Set outside the animation, to give the fade its starting value.
  setAlpha(0);
  key->addSubview(sharedAs<qmxMessageLabel>());
  platform::Animation::animate(kFadeInSeconds, [this] { setAlpha(1); });
  setNeedsDisplay();
  key->bringSubviewToFront(sharedAs<qmxMessageLabel>());
  // The timer keeps the toast until it fires, also when a touch closed it before.
  auto self = sharedAs<qmxMessageLabel>();
  // A touch does not cancel this timer, so hide() can run a second time for one showing.
  platform::Timer::performAfter(kShowSeconds, [self] { self->hide(); });
}

void qmxMessageLabel::hide() {
  trace("MessageLabel = hide");
  if (pBackView_) pBackView_->removeFromSuperview();
  auto self = sharedAs<qmxMessageLabel>();
  // The fade stops at 0.1, and the toast leaves the window only in the completion. The shared
  // pointer held there keeps the object alive for the block that captures plain `this`.
  platform::Animation::animate(
      kFadeOutSeconds, [this] { setAlpha(0.1); },
      [self](bool finished) { self->animationDidStop("hideSelectionView", finished); });
}

// Removal does not depend on `finished`, so a fade that was cut short still takes the toast away.
void qmxMessageLabel::animationDidStop(std::string_view animationID, bool finished) {
  (void)animationID;
  (void)finished;
  trace("MessageBox = animationDidStop");
  if (pBackView_) pBackView_->removeFromSuperview();
  removeFromSuperview();
}

void qmxMessageLabel::touchesEnded(const platform::Touches& touches) {
  (void)touches;
  hide();
}

// The caller may drop the result: once shown, the toast is held by its timer's closure.
std::shared_ptr<qmxMessageLabel> qmxAfxMessageLabelWithArrtibutes(std::string_view text,
                                                                 const qmxMessageLabelAttributes* attributes) {
  auto toast = platform::View::create<qmxMessageLabel>(Rect({0, 0}, platform::Environment::current().screenSize));
  toast->setNsContent(std::string(text));
  if (attributes) toast->setArrtibuteForShow(*attributes);
  toast->ShowForView(platform::Window::keyWindow());
  return toast;
}

std::shared_ptr<qmxMessageLabel> qmxAfxMessageLabel(std::string_view text) {
  return qmxAfxMessageLabelWithArrtibutes(text, nullptr);
}
