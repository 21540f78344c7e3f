/*
 * Builds, measures and draws a centred alert and reports its presses and closing. metrics() turns
 * the texts and the button count into heights, and placeOnScreen(), buttonRects() and drawRect()
 * each call it, so the frame, the button areas and the drawing come from the same numbers. A press
 * goes to the weakly held delegate and then to the completion callback, while the two dismissal
 * steps reach the delegate only.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/ui/Context.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

namespace {

constexpr double kPadding = 16;
const Font kTitleFont = Font::boldSystemFont(17);
const Font kMessageFont = Font::systemFont(14);
const Font kButtonFont = Font::systemFont(17);
const Color kButtonColor{0, 0.48, 1};

// Empty text gives 0, which metrics() and drawRect() take as absent, leaving out the gap beside
// it.
double wrappedHeight(const std::string& text, const Font& font, double width) {
  if (text.empty()) return 0;
  return TextMeasurer::current()->sizeWrapped(text, font, width, LineBreakMode::WordWrap).height;
}

TextStyle centred(const Font& font, const Color& color) {
  TextStyle style;
  style.font = font;
  style.color = color;
  style.alignment = TextAlignment::Center;
  style.lineBreakMode = LineBreakMode::WordWrap;
  return style;
}

}  // namespace

std::shared_ptr<AlertView> AlertView::withTitle(std::string title, std::string message,
                                                std::weak_ptr<AlertViewDelegate> delegate,
                                                std::string cancelButtonTitle,
                                                const std::vector<std::string>& otherButtonTitles) {
  auto alert = View::create<AlertView>();
  alert->setTitle(std::move(title));
  alert->message_ = std::move(message);
  alert->delegate_ = std::move(delegate);
  // Added first, so cancel is button 0 and the others start at 1; an action sheet puts it last
  // instead.
  if (!cancelButtonTitle.empty()) alert->setCancelButtonIndex(alert->addButtonWithTitle(std::move(cancelButtonTitle)));
  for (const std::string& t : otherButtonTitles) alert->addButtonWithTitle(t);
  return alert;
}

int64_t AlertView::firstOtherButtonIndex() const {
  for (int64_t i = 0; i < numberOfButtons(); ++i)
    if (i != cancelButtonIndex()) return i;
  return -1;
}

void AlertView::didClickButton(int64_t index) {
  // The delegate hears first; the completion still runs when the delegate is gone or was not set.
  if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
  if (completion_) completion_(*this, index);
}

void AlertView::willDismiss(int64_t index) {
  if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(*this, index);
}

void AlertView::didDismiss(int64_t index) {
  if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

AlertView::Metrics AlertView::metrics() const {
  Metrics m;
  const double width = kWidth - 2 * kPadding;
  m.title = wrappedHeight(title(), kTitleFont, width);
  m.message = wrappedHeight(message_, kMessageFont, width);
  // A title 20 high and a message 17 high put the buttons at 20 + 20 + 6 + 17 + 20 = 83. With only
  // one of the texts the 6 drops out.
  m.buttonsTop = 20 + m.title + (m.title > 0 && m.message > 0 ? 6 : 0) + m.message + 20;
  // Two buttons share one row; other counts take a row for each button. buttonRects() makes the
  // same split, so the two must change together.
  const int64_t rows = numberOfButtons() == 2 ? 1 : numberOfButtons();
  m.height = m.buttonsTop + static_cast<double>(rows) * kButtonHeight;
  return m;
}

void AlertView::placeOnScreen(const Rect& screen) {
  // An alert taller than the screen is cut to its height, which puts the top at the screen's top.
  const double height = std::min(metrics().height, screen.height());
  setFrame(Rect(screen.midX() - kWidth / 2, screen.midY() - height / 2, kWidth, height));
}

std::vector<Rect> AlertView::buttonRects() const {
  const Metrics m = metrics();
  std::vector<Rect> rects;
  const int64_t n = numberOfButtons();
  for (int64_t i = 0; i < n; ++i) {
    if (n == 2)
      rects.emplace_back(static_cast<double>(i) * kWidth / 2, m.buttonsTop, kWidth / 2, kButtonHeight);
    else
      rects.emplace_back(0, m.buttonsTop + static_cast<double>(i) * kButtonHeight, kWidth, kButtonHeight);
  }
  return rects;
}

void AlertView::drawRect(Context& context, const Rect& rect) const {
  (void)rect;
  const Metrics m = metrics();
  const double width = bounds().size.width;
  context.fillRect(Rect(0, 0, width, bounds().size.height), Color::white(0.97), 12);
  // The 20 and the 6 below repeat those in metrics(); if they differ, the text no longer fits its
  // place above the buttons.
  double y = 20;
  if (m.title > 0) {
    context.drawText(title(), Rect(kPadding, y, width - 2 * kPadding, m.title), centred(kTitleFont, Color::black()));
    y += m.title + (m.message > 0 ? 6 : 0);
  }
  if (m.message > 0)
    context.drawText(message_, Rect(kPadding, y, width - 2 * kPadding, m.message),
                     centred(kMessageFont, Color::black()));
  const Color line = Color::white(0.8);
  const std::vector<Rect> rects = buttonRects();
  for (size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    context.drawLine({r.minX(), r.minY()}, {r.maxX(), r.minY()}, line, 0.5);
    // Only the right one of two side-by-side buttons starts past 0, so this draws the line between
    // them.
    if (r.minX() > 0) context.drawLine({r.minX(), r.minY()}, {r.minX(), r.maxY()}, line, 0.5);
    const bool cancel = static_cast<int64_t>(i) == cancelButtonIndex();
    TextStyle style = centred(cancel ? Font::boldSystemFont(17) : kButtonFont, kButtonColor);
    style.numberOfLines = 1;
    const double h = TextMeasurer::current()->lineHeight(style.font);
    context.drawText(buttonTitleAtIndex(static_cast<int64_t>(i)), Rect(r.minX() + 4, r.midY() - h / 2, r.width() - 8, h),
                     style);
  }
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
  return visibleOfKind<AlertView>();
}

std::shared_ptr<AlertView> AlertView::topAlert() {
  auto alerts = visibleAlerts();
  // back() on an empty vector is undefined, hence the test.
  return alerts.empty() ? nullptr : alerts.back();
}

}  // namespace platform
