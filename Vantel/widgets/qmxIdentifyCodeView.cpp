/*
 * Makes a random code together with the glyphs, lines and dash pattern that picture it, and draws
 * that stored picture. Layout at a new size and qmxRefresh both lead to makeCode, which takes its
 * numbers through next() from the given source or the kernel's generator. drawRect and isValid
 * only read the result, so code and picture have to be replaced together.
 */
#include "Vantel/widgets/qmxIdentifyCodeView.h"

#include <algorithm>
#include <cmath>

#include "platform/security/SecureRandom.h"
#include "platform/ui/Context.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasurer.h"

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLettersAndDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The whole part of a length, at least 1, so spreads never divide or take a remainder by 0.
uint32_t spread(double length) {
  // NaN, infinite and small lengths give 1. The cap keeps the cast within 32 bits, beyond which it
  // would be undefined; 8.7 gives 8.
  if (!std::isfinite(length) || length < 1) return 1;
  return static_cast<uint32_t>(std::min(length, 4294967295.0));
}

char lowered(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::shared_ptr<qmxIdentifyCodeView> qmxIdentifyCodeView::init() { return create<qmxIdentifyCodeView>(); }

std::shared_ptr<qmxIdentifyCodeView> qmxIdentifyCodeView::initWithFrame(const platform::Rect& frame) {
  return create<qmxIdentifyCodeView>(frame);
}

std::shared_ptr<qmxIdentifyCodeView> qmxIdentifyCodeView::initWithFrame(const platform::Rect& frame, int64_t length,
                                                                        bool bJustNumber) {
  // Setting length and alphabet after create is early enough, because init makes no code itself:
  // makeCode reads them later.
  auto view = create<qmxIdentifyCodeView>(frame);
  view->nLength_ = length;
  view->bJustNumber_ = bJustNumber;
  return view;
}

void qmxIdentifyCodeView::init(const platform::Rect& frame) {
  Label::init(frame);
  tap_ = platform::GestureRecognizer::create<platform::TapGestureRecognizer>();
  // The view owns the recognizer and the recognizer its action, so a strong reference here would
  // be a cycle.
  std::weak_ptr<qmxIdentifyCodeView> weak = sharedAs<qmxIdentifyCodeView>();
  tap_->addAction([weak](platform::GestureRecognizer&) {
    if (auto self = weak.lock()) self->qmxRefresh();
  });
  addGestureRecognizer(tap_);
}

std::optional<uint32_t> qmxIdentifyCodeView::systemRandom() { return platform::SecureRandom::uint32(); }

void qmxIdentifyCodeView::setRandomSource(RandomSource source) { random_ = std::move(source); }

std::optional<uint32_t> qmxIdentifyCodeView::next() { return random_ ? random_() : systemRandom(); }

// Rejects the lowest 2^32 mod bound values, so the rest divide evenly among the remainders. For
// bound 62 the floor is 4: the values 0 to 3 are drawn again and the remaining 4294967292 are
// exactly 62 times 69273666.
std::optional<uint32_t> qmxIdentifyCodeView::uniform(uint32_t bound) {
  if (bound <= 1) return 0;
  // Values below `floor` would favour the small remainders.
  const uint32_t floor = static_cast<uint32_t>(-bound) % bound;
  // A source that keeps giving rejected values is treated as failing rather than looping.
  for (int tries = 0; tries < 64; ++tries) {
    std::optional<uint32_t> r = next();
    if (!r) return std::nullopt;
    if (*r >= floor) return *r % bound;
  }
  return std::nullopt;
}

void qmxIdentifyCodeView::qmxRefresh() {
  if (clBackground_) setBackgroundColor(clBackground_);
  makeCode();
  setNeedsDisplay();
}

void qmxIdentifyCodeView::layoutSubviews() {
  Label::layoutSubviews();
  // A layout pass at the same size keeps the code, so it does not change while the user is typing
  // it.
  if (!codeSize_ || *codeSize_ != bounds().size) makeCode();
}

bool qmxIdentifyCodeView::makeCode() {
  const platform::Size size = bounds().size;
  // Noted before anything can fail: after a failing source, layout does not try again at this
  // size, only qmxRefresh or a new size does.
  codeSize_ = size;
  nsCode_.reset();
  glyphs_.clear();
  lines_.clear();
  dash_.clear();

  const double W = size.width;
  const double H = size.height;
  const int64_t n = std::max<int64_t>(nLength_, 0);
  const std::string_view alphabet = bJustNumber_ ? kDigits : kLettersAndDigits;
  const platform::Font font = platform::Font::boldSystemFont(kFontSize);
  const platform::Size cs = platform::TextMeasurer::current()->sizeOfLine("S", font);
  // Each character gets an equal column: a width of 100 and 5 characters give 20 points, and a 12
  // point wide sample leaves a random shift of 0 to 7 within the column.
  const double step = W / static_cast<double>(std::max<int64_t>(n, 1));
  const uint32_t dx = spread(step - cs.width);
  const uint32_t dy = spread(H - cs.height);

  std::string code;
  std::vector<Glyph> glyphs;
  for (int64_t i = 0; i < n; ++i) {
    const auto pick = uniform(static_cast<uint32_t>(alphabet.size()));
    // The declarators are evaluated from left to right, so a given source feeds x, y, red, green
    // and blue in a fixed order.
    const auto rx = next(), ry = next(), rr = next(), rg = next(), rb = next();
    if (!pick || !rx || !ry || !rr || !rg || !rb) return false;
    const char c = alphabet[*pick];
    code.push_back(c);
    const double x = (*rx % dx) + step * static_cast<double>(i) - 1;
    const double y = *ry % dy;
    glyphs.push_back({std::string(1, c), platform::Rect(x + (W / 4 - cs.width) / 2, y, W / 4, H - 12),
                      platform::Color((*rr % 150) / 150.0, (*rg % 50) / 150.0, (*rb % 100) / 150.0, 1)});
  }
  std::vector<double> dash;
  for (uint32_t m : {3u, 5u, 7u, 3u, 4u}) {
    const auto r = next();
    if (!r) return false;
    dash.push_back(*r % m);
  }
  const uint32_t w = spread(W), h = spread(H);
  std::vector<Line> lines;
  for (int i = 0; i < kNoiseLines; ++i) {
    const auto r = next(), g = next(), b = next(), x0 = next(), y0 = next(), x1 = next(), y1 = next();
    if (!r || !g || !b || !x0 || !y0 || !x1 || !y1) return false;
    lines.push_back({platform::Point(*x0 % w, *y0 % h), platform::Point(*x1 % w, *y1 % h),
                     platform::Color((*r % 100) / 100.0, (*g % 100) / 100.0, (*b % 100) / 100.0, 1)});
  }
  // The members are filled only once every random value was had; an earlier return leaves them
  // cleared, without half a picture.
  nsCode_ = std::move(code);
  glyphs_ = std::move(glyphs);
  lines_ = std::move(lines);
  dash_ = std::move(dash);
  return true;
}

bool qmxIdentifyCodeView::isValid(std::string_view typed) const {
  if (typed.empty() || !nsCode_ || nsCode_->empty()) return false;
  if (typed.size() != nsCode_->size()) return false;
  for (size_t i = 0; i < typed.size(); ++i) {
    // Only the ASCII letters are folded, whatever the locale: "aB3" matches "Ab3".
    if (lowered(typed[i]) != lowered((*nsCode_)[i])) return false;
  }
  return true;
}

void qmxIdentifyCodeView::drawRect(platform::Context& context, const platform::Rect& rect) const {
  Label::drawRect(context, rect);
  const platform::Font font = platform::Font::boldSystemFont(kFontSize);
  for (const Glyph& g : glyphs_) {
    platform::TextStyle style;
    style.font = font;
    style.color = g.color;
    style.numberOfLines = 1;
    style.lineBreakMode = platform::LineBreakMode::Clip;
    context.drawText(g.character, g.rect, style);
  }
  // An all-zero pattern draws solid lines (the context sees to it).
  platform::StrokeStyle stroke;
  stroke.lineWidth = 0.5;
  stroke.dash = dash_;
  // Drawn after the glyphs, so the lines cross over the characters.
  for (const Line& l : lines_) {
    platform::Path path;
    path.moveTo(l.from);
    path.lineTo(l.to);
    context.strokePath(path, l.color, stroke);
  }
}
