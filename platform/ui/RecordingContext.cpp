#include "platform/ui/RecordingContext.h"

namespace platform {

void RecordingContext::save() { saved_.push_back(state_); }

void RecordingContext::restore() {
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
}

void RecordingContext::translate(double dx, double dy) {
  state_.ctm = AffineTransform::translation(dx, dy).concat(state_.ctm);
}

void RecordingContext::concat(const AffineTransform& transform) { state_.ctm = transform.concat(state_.ctm); }

void RecordingContext::setAlpha(double alpha) { state_.alpha = alpha; }

void RecordingContext::setBlendMode(BlendMode mode) { state_.blend = mode; }

RecordingContext::Operation RecordingContext::begin(Kind kind, const Rect& rect) const {
  Operation op;
  op.kind = kind;
  op.rect = state_.ctm.applyToRect(rect);
  op.transform = state_.ctm;
  op.alpha = state_.alpha;
  op.blend = state_.blend;
  op.clip = state_.clip;
  return op;
}

void RecordingContext::clip(const Rect& rect, double cornerRadius) {
  Operation op = begin(Kind::Clip, rect);
  op.cornerRadius = cornerRadius;
  state_.clip = state_.clip.isNull() ? op.rect : state_.clip.intersection(op.rect);
  op.clip = state_.clip;
  operations_.push_back(op);
}

void RecordingContext::fillRect(const Rect& rect, const Color& color, double cornerRadius) {
  Operation op = begin(Kind::FillRect, rect);
  op.color = color;
  op.cornerRadius = cornerRadius;
  operations_.push_back(op);
}

void RecordingContext::strokeRect(const Rect& rect, const Color& color, double lineWidth, double cornerRadius) {
  Operation op = begin(Kind::StrokeRect, rect);
  op.color = color;
  op.lineWidth = lineWidth;
  op.cornerRadius = cornerRadius;
  operations_.push_back(op);
}

void RecordingContext::drawLine(Point from, Point to, const Color& color, double lineWidth) {
  Operation op = begin(Kind::Line, Rect(from.x, from.y, to.x - from.x, to.y - from.y));
  const Point a = state_.ctm.apply(from);
  const Point b = state_.ctm.apply(to);
  op.rect = Rect(a.x, a.y, b.x - a.x, b.y - a.y);
  op.color = color;
  op.lineWidth = lineWidth;
  operations_.push_back(op);
}

void RecordingContext::drawShadow(const Rect& rect, const Color& color, double blur, double cornerRadius) {
  Operation op = begin(Kind::Shadow, rect);
  op.color = color;
  op.blur = blur;
  op.cornerRadius = cornerRadius;
  operations_.push_back(op);
}

void RecordingContext::drawImage(const platform::Image& image, const Rect& rect) {
  Operation op = begin(Kind::Image, rect);
  op.image = &image;
  operations_.push_back(op);
}

void RecordingContext::drawText(std::string_view text, const Rect& rect, const TextStyle& style) {
  Operation op = begin(Kind::Text, rect);
  op.text = std::string(text);
  op.style = style;
  op.color = style.color;
  operations_.push_back(op);
}

void RecordingContext::fillPath(const Path& path, const Color& color, FillRule rule) {
  const Rect box = path.boundingBox();
  Operation op = begin(Kind::FillPath, box.isNull() ? Rect() : box);
  op.color = color;
  op.path = path;
  op.fillRule = rule;
  operations_.push_back(op);
}

void RecordingContext::strokePath(const Path& path, const Color& color, const StrokeStyle& style) {
  const Rect box = path.boundingBox();
  Operation op = begin(Kind::StrokePath, box.isNull() ? Rect() : box);
  op.color = color;
  op.path = path;
  op.stroke = style;
  op.lineWidth = style.lineWidth;
  operations_.push_back(op);
}

std::vector<RecordingContext::Operation> RecordingContext::operationsOf(Kind kind) const {
  std::vector<Operation> out;
  for (const Operation& op : operations_)
    if (op.kind == kind) out.push_back(op);
  return out;
}

std::vector<std::string> RecordingContext::texts() const {
  std::vector<std::string> out;
  for (const Operation& op : operations_)
    if (op.kind == Kind::Text) out.push_back(op.text);
  return out;
}

}  // namespace platform

