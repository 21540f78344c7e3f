#include "platform/ui/web/WebPageLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Text.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/web/WebDocument.h"

namespace platform {

namespace {

constexpr double kBaseFontSize = 16;
constexpr double kBodyMargin = 8;
constexpr double kListIndent = 24;
constexpr double kBoxPadding = 4;
constexpr size_t kMaxDepth = 128;

const Color kLinkColor = Color::rgba(0, 0, 0.93);
const Color kBorderColor = Color::white(0.6);
const Color kButtonFill = Color::white(0.92);
const Color kPlaceholderColor = Color::white(0.55);

bool isHiddenTag(std::string_view tag) {
  static const std::string_view kTags[] = {"head", "script", "style", "title", "meta", "link",
                                           "template", "noscript", "base", "area", "map", "param"};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

bool isBlockTag(std::string_view tag) {
  static const std::string_view kTags[] = {
      "html", "body", "div", "p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "pre", "form",
      "table", "tr", "blockquote", "section", "article", "header", "footer", "nav", "main", "aside",
      "hr", "dl", "dt", "dd", "figure", "figcaption", "fieldset", "legend", "address", "center",
      "thead", "tbody", "tfoot", "caption", "details", "summary"};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// The inline style's value of one property, lower case; "" when absent.
std::string styleValue(const WebNode& node, std::string_view property) {
  const std::string* style = node.attribute("style");
  if (style == nullptr) {
    return {};
  }
  std::string found;
  for (const std::string& declaration : split(*style, ";")) {
    const size_t colon = declaration.find(':');
    if (colon != std::string::npos &&
        toLowerAscii(trimWhitespace(std::string_view(declaration).substr(0, colon))) == property) {
      found = toLowerAscii(trimWhitespace(std::string_view(declaration).substr(colon + 1)));
      if (const size_t important = found.find("!important"); important != std::string::npos) {
        found = trimWhitespace(std::string_view(found).substr(0, important));
      }
    }
  }
  return found;
}

std::string inputType(const WebNode& node) {
  const std::string* type = node.attribute("type");
  return type == nullptr || type->empty() ? "text" : toLowerAscii(*type);
}

bool isHidden(const WebNode& node) {
  if (node.kind == WebNode::Kind::Comment) {
    return true;
  }
  if (!node.isElement()) {
    return false;
  }
  return isHiddenTag(node.tag) || node.attribute("hidden") != nullptr || styleValue(node, "display") == "none" ||
         (node.tag == "input" && inputType(node) == "hidden");
}

bool isBlock(const WebNode& node) {
  const std::string display = styleValue(node, "display");
  if (!display.empty()) {
    return display == "block" || display == "flex" || display == "grid" || display == "list-item" ||
           display == "table" || display == "table-row";
  }
  return isBlockTag(node.tag);
}

double attributeNumber(const WebNode& node, std::string_view name) {
  const std::string* value = node.attribute(name);
  if (value == nullptr) {
    return 0;
  }
  char* end = nullptr;
  const double number = std::strtod(value->c_str(), &end);
  return end != value->c_str() && number > 0 ? number : 0;
}

struct Inherited {
  double fontSize = kBaseFontSize;
  bool bold = false;
  Color color = Color::black();
  bool preformatted = false;
};

TextStyle textStyle(const Inherited& in) {
  TextStyle style;
  style.font = in.bold ? Font::boldSystemFont(in.fontSize) : Font::systemFont(in.fontSize);
  style.color = in.color;
  style.lineBreakMode = LineBreakMode::Clip;
  style.numberOfLines = 1;
  return style;
}

class Builder {
 public:
  Builder(const WebPageLayout::Images& images, std::vector<WebPageLayout::Item>& items)
      : images_(images), items_(items), measurer_(TextMeasurer::current()) {}

  // Lays the children of `node` out as a block of `width` at `left`, from y; returns the y below.
  double block(const WebNode& node, double left, double width, double y, const Inherited& in, size_t depth) {
    Line line;
    line.left = left;
    line.width = width;
    line.top = y;
    flowChildren(node, line, in, depth);
    return endLine(line);
  }

 private:
  struct Line {
    double left = 0;
    double width = 0;
    double top = 0;
    double x = 0;  // from left
    double height = 0;
    bool space = false;  // a blank is owed before the next word
    std::vector<WebPageLayout::Item> items;
  };

  double endLine(Line& line) {
    if (line.items.empty()) {
      line.x = 0;
      line.space = false;
      return line.top;
    }
    for (auto& item : line.items) {
      items_.push_back(std::move(item));
    }
    line.items.clear();
    line.top += line.height;
    line.x = 0;
    line.height = 0;
    line.space = false;
    return line.top;
  }

  void place(Line& line, double width, double height, std::vector<WebPageLayout::Item> parts) {
    if (line.x > 0 && line.x + width > line.width) {
      endLine(line);
    }
    for (auto& part : parts) {
      part.rect.origin.x += line.left + line.x;
      part.rect.origin.y += line.top;
      line.items.push_back(std::move(part));
    }
    line.x += width;
    line.height = std::max(line.height, height);
  }

  void word(Line& line, const std::string& text, const TextStyle& style) {
    const double lineHeight = measurer_->lineHeight(style.font);
    double spaceWidth = 0;
    if (line.space && line.x > 0) {
      spaceWidth = measurer_->sizeOfLine("a a", style.font).width - measurer_->sizeOfLine("aa", style.font).width;
    }
    line.space = false;
    const double width = measurer_->sizeOfLine(text, style.font).width;
    if (line.x > 0 && line.x + spaceWidth + width <= line.width) {
      // Joins the run before it when the style matches, so a sentence is drawn as one text.
      if (!line.items.empty()) {
        auto& last = line.items.back();
        if (last.kind == WebPageLayout::Item::Kind::Text && last.style == style &&
            std::abs(last.rect.maxX() - (line.left + line.x)) < 0.01) {
          last.text += (spaceWidth > 0 ? " " : "") + text;
          last.rect.size.width += spaceWidth + width;
          line.x += spaceWidth + width;
          line.height = std::max(line.height, lineHeight);
          return;
        }
      }
      line.x += spaceWidth;
    } else if (line.x > 0) {
      endLine(line);
    }
    if (width > line.width && line.width > 0) {
      // A word wider than the line (long numbers, text without blanks) breaks between characters.
      std::string piece;
      size_t i = 0;
      while (i < text.size()) {
        size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
          ++next;
        }
        const std::string candidate = piece + text.substr(i, next - i);
        if (!piece.empty() && line.x + measurer_->sizeOfLine(candidate, style.font).width > line.width) {
          textItem(line, piece, style, lineHeight);
          endLine(line);
          piece = text.substr(i, next - i);
        } else {
          piece = candidate;
        }
        i = next;
      }
      if (!piece.empty()) {
        textItem(line, piece, style, lineHeight);
      }
      return;
    }
    textItem(line, text, style, lineHeight);
  }

  void textItem(Line& line, const std::string& text, const TextStyle& style, double lineHeight) {
    WebPageLayout::Item item;
    item.kind = WebPageLayout::Item::Kind::Text;
    item.text = text;
    item.style = style;
    const double width = measurer_->sizeOfLine(text, style.font).width;
    item.rect = Rect(line.left + line.x, line.top, width, lineHeight);
    line.items.push_back(std::move(item));
    line.x += width;
    line.height = std::max(line.height, lineHeight);
  }

  void text(Line& line, const std::string& content, const Inherited& in) {
    const TextStyle style = textStyle(in);
    if (in.preformatted) {
      const std::vector<std::string> rows = split(content, "\n");
      for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
          if (line.items.empty()) {
            line.height = measurer_->lineHeight(style.font);
            line.items.push_back({});  // keeps an empty row's height
            line.items.back().kind = WebPageLayout::Item::Kind::Fill;
            line.items.back().color = Color::clear();
          }
          endLine(line);
        }
        if (!rows[i].empty()) {
          word(line, rows[i], style);
        }
      }
      return;
    }
    size_t i = 0;
    while (i < content.size()) {
      const size_t start = content.find_first_not_of(" \t\r\n\f", i);
      if (start != i) {
        line.space = true;
      }
      if (start == std::string::npos) {
        break;
      }
      size_t end = content.find_first_of(" \t\r\n\f", start);
      if (end == std::string::npos) {
        end = content.size();
      }
      word(line, content.substr(start, end - start), style);
      i = end;
    }
  }

  void box(Line& line, const std::string& label, double width, double height, bool button, const Color& textColor,
           const Inherited& in, bool center) {
    std::vector<WebPageLayout::Item> parts;
    WebPageLayout::Item fill;
    fill.kind = WebPageLayout::Item::Kind::Fill;
    fill.rect = Rect(0, 0, width, height);
    fill.color = button ? kButtonFill : Color::whiteColor();
    parts.push_back(fill);
    WebPageLayout::Item stroke = fill;
    stroke.kind = WebPageLayout::Item::Kind::Stroke;
    stroke.color = kBorderColor;
    parts.push_back(stroke);
    if (!label.empty()) {
      WebPageLayout::Item item;
      item.kind = WebPageLayout::Item::Kind::Text;
      item.text = label;
      item.style = textStyle(in);
      item.style.color = textColor;
      item.style.alignment = center ? TextAlignment::Center : TextAlignment::Left;
      item.style.lineBreakMode = LineBreakMode::TruncateTail;
      item.rect = Rect(kBoxPadding, kBoxPadding, width - 2 * kBoxPadding, height - 2 * kBoxPadding);
      parts.push_back(item);
    }
    if (line.space && line.x > 0) {
      line.x += 4;
    }
    line.space = false;
    place(line, width + 2, height + 2, std::move(parts));
  }

  void control(Line& line, const WebNode& node, const Inherited& in) {
    const TextStyle style = textStyle(in);
    const double lineHeight = measurer_->lineHeight(style.font);
    const double height = lineHeight + 2 * kBoxPadding;
    const double fieldWidth = std::min(line.width, 160.0);
    if (node.tag == "button" || (node.tag == "input" && (inputType(node) == "submit" || inputType(node) == "button" ||
                                                         inputType(node) == "reset"))) {
      std::string label = node.tag == "button" ? trimWhitespace(WebDocument::textContent(node)) : WebDocument::value(node);
      if (label.empty() && node.tag == "input") {
        label = inputType(node) == "reset" ? "Reset" : inputType(node) == "submit" ? "Submit" : "";
      }
      const double width = std::min(line.width, measurer_->sizeOfLine(label, style.font).width + 4 * kBoxPadding);
      box(line, label, width, height, true, in.color, in, true);
      return;
    }
    if (node.tag == "input" && (inputType(node) == "checkbox" || inputType(node) == "radio")) {
      std::vector<WebPageLayout::Item> parts;
      WebPageLayout::Item frame;
      frame.kind = WebPageLayout::Item::Kind::Stroke;
      frame.rect = Rect(1, 1, 13, 13);
      frame.color = kBorderColor;
      parts.push_back(frame);
      if (WebDocument::checked(node)) {
        WebPageLayout::Item mark;
        mark.kind = WebPageLayout::Item::Kind::Fill;
        mark.rect = Rect(4, 4, 7, 7);
        mark.color = in.color;
        parts.push_back(mark);
      }
      line.space = false;
      place(line, 17, 15, std::move(parts));
      return;
    }
    if (node.tag == "select") {
      box(line, WebDocument::value(node) + " \u25BE", fieldWidth, height, false, in.color, in, false);
      return;
    }
    if (node.tag == "textarea") {
      const double rows = std::max(1.0, attributeNumber(node, "rows") > 0 ? attributeNumber(node, "rows") : 2);
      box(line, WebDocument::value(node), std::min(line.width, 240.0), rows * lineHeight + 2 * kBoxPadding, false,
          in.color, in, false);
      return;
    }
    std::string value = WebDocument::value(node);
    Color color = in.color;
    if (inputType(node) == "password") {
      std::string dots;
      for (size_t i = 0; i < utf16Length(value); ++i) {
        dots += "\u2022";
      }
      value = dots;
    }
    if (value.empty() && node.attribute("placeholder") != nullptr) {
      value = *node.attribute("placeholder");
      color = kPlaceholderColor;
    }
    box(line, value, fieldWidth, height, false, color, in, false);
  }

  void image(Line& line, const WebNode& node) {
    std::shared_ptr<const Image> picture;
    if (const auto it = images_.find(node.handle); it != images_.end()) {
      picture = it->second;
    }
    double width = attributeNumber(node, "width");
    double height = attributeNumber(node, "height");
    if (picture) {
      const Size natural = picture->size();
      if (width == 0 && height == 0) {
        width = natural.width;
        height = natural.height;
      } else if (width == 0 && natural.height > 0) {
        width = height * natural.width / natural.height;
      } else if (height == 0 && natural.width > 0) {
        height = width * natural.height / natural.width;
      }
    }
    if (width <= 0 || height <= 0) {
      return;
    }
    if (width > line.width && line.width > 0) {
      height *= line.width / width;
      width = line.width;
    }
    WebPageLayout::Item item;
    item.rect = Rect(0, 0, width, height);
    if (picture) {
      item.kind = WebPageLayout::Item::Kind::Image;
      item.image = picture;
    } else {
      item.kind = WebPageLayout::Item::Kind::Fill;
      item.color = Color::white(0.9);
    }
    line.space = false;
    place(line, width, height, {item});
  }

  Inherited inheritFor(const WebNode& node, const Inherited& in) {
    Inherited out = in;
    static const double kHeadings[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    if (node.tag.size() == 2 && node.tag[0] == 'h' && node.tag[1] >= '1' && node.tag[1] <= '6') {
      out.fontSize = kBaseFontSize * kHeadings[node.tag[1] - '1'];
      out.bold = true;
    } else if (node.tag == "b" || node.tag == "strong" || node.tag == "th") {
      out.bold = true;
    } else if (node.tag == "small") {
      out.fontSize = in.fontSize * 0.83;
    } else if (node.tag == "a" && node.attribute("href") != nullptr) {
      out.color = kLinkColor;
    } else if (node.tag == "pre" || node.tag == "textarea") {
      out.preformatted = true;
    }
    if (auto color = WebPageLayout::parseColor(styleValue(node, "color"))) {
      out.color = *color;
    }
    return out;
  }

  void flowChildren(const WebNode& node, Line& line, const Inherited& in, size_t depth) {
    for (const auto& child : node.children) {
      flowNode(*child, line, in, depth + 1);
    }
  }

  void flowNode(const WebNode& node, Line& line, const Inherited& in, size_t depth) {
    if (isHidden(node) || depth > kMaxDepth) {
      return;
    }
    if (node.kind == WebNode::Kind::Text) {
      text(line, node.text, in);
      return;
    }
    const Inherited inner = inheritFor(node, in);
    if (node.tag == "br") {
      if (line.items.empty()) {
        line.height = measurer_->lineHeight(textStyle(in).font);
        line.items.push_back({});
        line.items.back().kind = WebPageLayout::Item::Kind::Fill;
        line.items.back().color = Color::clear();
      }
      endLine(line);
      return;
    }
    if (node.tag == "input" || node.tag == "button" || node.tag == "select" || node.tag == "textarea") {
      control(line, node, inner);
      return;
    }
    if (node.tag == "img") {
      image(line, node);
      return;
    }
    if (!isBlock(node)) {
      const auto background = WebPageLayout::parseColor(styleValue(node, "background-color"));
      const size_t first = line.items.size();
      flowChildren(node, line, inner, depth);
      if (background) {
        // Behind the runs this element put on the current line: each run gets its fill just
        // before it, so the step passes the fill and the run.
        for (size_t i = first; i < line.items.size(); i += 2) {
          WebPageLayout::Item fill;
          fill.kind = WebPageLayout::Item::Kind::Fill;
          fill.rect = line.items[i].rect;
          fill.color = *background;
          line.items.insert(line.items.begin() + static_cast<long>(i), fill);
        }
      }
      return;
    }
    // A block: it starts and ends its own lines.
    double y = endLine(line);
    const double margin = blockMargin(node, inner);
    y += margin;
    const size_t fillIndex = items_.size();
    const auto background = WebPageLayout::parseColor(styleValue(node, "background-color"));
    if (background) {
      items_.push_back({});
    }
    double indent = 0;
    if (node.tag == "ul" || node.tag == "ol" || node.tag == "blockquote" || node.tag == "dd") {
      indent = kListIndent;
    } else if (node.tag == "body") {
      indent = kBodyMargin;
      y += kBodyMargin;
    }
    const double left = line.left + indent;
    const double width = std::max(0.0, line.width - 2 * indent * (node.tag == "body" ? 1 : 0.5));
    double bottom = y;
    if (node.tag == "hr") {
      WebPageLayout::Item rule;
      rule.kind = WebPageLayout::Item::Kind::Line;
      rule.rect = Rect(left, y + 4, width, 0);
      rule.color = kBorderColor;
      items_.push_back(rule);
      bottom = y + 9;
    } else if (node.tag == "table") {
      bottom = table(node, left, width, y, inner, depth);
    } else {
      if (node.tag == "li") {
        marker(node, left, y, inner);
      }
      bottom = block(node, left, width, y, inner, depth);
    }
    if (node.tag == "body") {
      bottom += kBodyMargin;
    }
    if (background) {
      items_[fillIndex].kind = WebPageLayout::Item::Kind::Fill;
      items_[fillIndex].rect = Rect(left, y, width, bottom - y);
      items_[fillIndex].color = *background;
    }
    line.top = bottom + margin;
  }

  double blockMargin(const WebNode& node, const Inherited& in) const {
    if (node.tag == "p" || node.tag == "ul" || node.tag == "ol" || node.tag == "pre" || node.tag == "blockquote" ||
        node.tag == "table" || node.tag == "form" || (node.tag.size() == 2 && node.tag[0] == 'h' && isdigit(node.tag[1]))) {
      return std::round(in.fontSize * 0.5);
    }
    return 0;
  }

  void marker(const WebNode& node, double left, double y, const Inherited& in) {
    std::string text = "\u2022";
    if (node.parent != nullptr && node.parent->tag == "ol") {
      int number = 0;
      for (const auto& sibling : node.parent->children) {
        if (sibling->isElement() && sibling->tag == "li" && !isHidden(*sibling)) {
          ++number;
        }
        if (sibling.get() == &node) {
          break;
        }
      }
      text = std::to_string(number) + ".";
    }
    WebPageLayout::Item item;
    item.kind = WebPageLayout::Item::Kind::Text;
    item.text = text;
    item.style = textStyle(in);
    item.style.alignment = TextAlignment::Right;
    item.rect = Rect(left - kListIndent, y, kListIndent - 6, measurer_->lineHeight(item.style.font));
    items_.push_back(item);
  }

  // Rows of cells in columns as wide as their widest text, narrowed together to fit.
  double table(const WebNode& node, double left, double width, double y, const Inherited& in, size_t depth) {
    std::vector<const WebNode*> rows;
    collectRows(node, rows, depth);
    std::vector<double> columns;
    std::vector<std::vector<const WebNode*>> cells(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      for (const auto& child : rows[r]->children) {
        if (child->isElement() && (child->tag == "td" || child->tag == "th") && !isHidden(*child)) {
          const size_t c = cells[r].size();
          cells[r].push_back(child.get());
          const Inherited cellStyle = inheritFor(*child, in);
          const double natural = measurer_->sizeOfLine(trimWhitespace(WebDocument::textContent(*child)),
                                                      textStyle(cellStyle).font).width + 2 * kBoxPadding + 1;
          if (columns.size() <= c) {
            columns.resize(c + 1, 0);
          }
          columns[c] = std::max(columns[c], natural);
        }
      }
    }
    double total = 0;
    for (double w : columns) {
      total += w;
    }
    const double scale = total > width && total > 0 ? width / total : 1;
    for (size_t r = 0; r < rows.size(); ++r) {
      double x = left;
      double bottom = y;
      for (size_t c = 0; c < cells[r].size(); ++c) {
        const double cellWidth = columns[c] * scale;
        const Inherited cellStyle = inheritFor(*cells[r][c], in);
        bottom = std::max(bottom, block(*cells[r][c], x + kBoxPadding, cellWidth - 2 * kBoxPadding, y + 2, cellStyle,
                                        depth + 1) + 2);
        x += cellWidth;
      }
      y = bottom;
    }
    return y;
  }

  void collectRows(const WebNode& node, std::vector<const WebNode*>& rows, size_t depth) {
    for (const auto& child : node.children) {
      if (!child->isElement() || isHidden(*child) || depth > kMaxDepth) {
        continue;
      }
      if (child->tag == "tr") {
        rows.push_back(child.get());
      } else if (child->tag == "thead" || child->tag == "tbody" || child->tag == "tfoot") {
        collectRows(*child, rows, depth + 1);
      }
    }
  }

  const WebPageLayout::Images& images_;
  std::vector<WebPageLayout::Item>& items_;
  std::shared_ptr<const TextMeasurer> measurer_;
};

}  // namespace

std::optional<Color> WebPageLayout::parseColor(std::string_view input) {
  const std::string text = toLowerAscii(trimWhitespace(input));
  if (text.empty()) {
    return std::nullopt;
  }
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (text[0] == '#') {
    std::vector<int> digits;
    for (size_t i = 1; i < text.size(); ++i) {
      if (hex(text[i]) < 0) {
        return std::nullopt;
      }
      digits.push_back(hex(text[i]));
    }
    if (digits.size() == 3) {
      return Color::rgba(digits[0] * 17 / 255.0, digits[1] * 17 / 255.0, digits[2] * 17 / 255.0);
    }
    if (digits.size() == 6) {
      return Color::rgba((digits[0] * 16 + digits[1]) / 255.0, (digits[2] * 16 + digits[3]) / 255.0,
                         (digits[4] * 16 + digits[5]) / 255.0);
    }
    return std::nullopt;
  }
  if (hasPrefix(text, "rgb(") || hasPrefix(text, "rgba(")) {
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close < open) {
      return std::nullopt;
    }
    const std::vector<std::string> parts = split(text.substr(open + 1, close - open - 1), ",");
    if (parts.size() < 3 || parts.size() > 4) {
      return std::nullopt;
    }
    double values[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string part = trimWhitespace(parts[i]);
      char* end = nullptr;
      values[i] = std::strtod(part.c_str(), &end);
      if (end == part.c_str()) {
        return std::nullopt;
      }
    }
    auto channel = [](double v) { return std::clamp(v, 0.0, 255.0) / 255.0; };
    return Color::rgba(channel(values[0]), channel(values[1]), channel(values[2]), std::clamp(values[3], 0.0, 1.0));
  }
  static const std::pair<std::string_view, uint32_t> kNames[] = {
      {"black", 0x000000},  {"white", 0xffffff},  {"red", 0xff0000},    {"green", 0x008000}, {"blue", 0x0000ff},
      {"gray", 0x808080},   {"grey", 0x808080},   {"silver", 0xc0c0c0}, {"yellow", 0xffff00}, {"orange", 0xffa500},
      {"purple", 0x800080}, {"navy", 0x000080},   {"maroon", 0x800000}, {"olive", 0x808000}, {"teal", 0x008080},
      {"lime", 0x00ff00},   {"aqua", 0x00ffff},   {"fuchsia", 0xff00ff}, {"darkgray", 0xa9a9a9},
      {"lightgray", 0xd3d3d3}};
  if (text == "transparent") {
    return Color::clear();
  }
  for (const auto& [name, rgb] : kNames) {
    if (text == name) {
      return Color::rgba(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
    }
  }
  return std::nullopt;
}

void WebPageLayout::update(const WebDocument& document, double width, const Images& images) {
  if (document.version() == version_ && width == width_ && images.size() == imageCount_) {
    return;
  }
  version_ = document.version();
  width_ = width;
  imageCount_ = images.size();
  items_.clear();
  background_.reset();
  const WebNode* body = document.body();
  if (body == nullptr) {
    height_ = 0;
    return;
  }
  background_ = parseColor(styleValue(*body, "background-color"));
  if (!background_ && document.documentElement() != nullptr) {
    background_ = parseColor(styleValue(*document.documentElement(), "background-color"));
  }
  Builder builder(images, items_);
  height_ = 0;
  Inherited in;
  if (auto color = parseColor(styleValue(*body, "color"))) {
    in.color = *color;
  }
  if (!isHidden(*body)) {
    height_ = builder.block(*body->parent, 0, width, 0, in, 0);
    std::erase_if(items_, [](const Item& item) { return item.kind == Item::Kind::Fill && item.color == Color::clear(); });
  }
}

Size WebPageLayout::contentSize(const WebDocument& document, double width, const Images& images) {
  update(document, width, images);
  return {width, std::ceil(height_)};
}

void WebPageLayout::draw(const WebDocument& document, Context& context, const Rect& rect, const Images& images) {
  update(document, rect.width(), images);
  context.save();
  context.clip(rect);
  context.fillRect(rect, background_.value_or(Color::whiteColor()));
  context.translate(rect.minX(), rect.minY());
  for (const Item& item : items_) {
    switch (item.kind) {
      case Item::Kind::Text:
        context.drawText(item.text, item.rect, item.style);
        break;
      case Item::Kind::Fill:
        context.fillRect(item.rect, item.color);
        break;
      case Item::Kind::Stroke:
        context.strokeRect(item.rect, item.color, 1);
        break;
      case Item::Kind::Line:
        context.drawLine(item.rect.origin, {item.rect.maxX(), item.rect.minY()}, item.color, 1);
        break;
      case Item::Kind::Image:
        if (item.image) {
          context.drawImage(*item.image, item.rect);
        }
        break;
    }
  }
  context.restore();
}

}  // namespace platform
