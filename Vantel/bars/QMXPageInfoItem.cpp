/*
 * Turns one "|"-separated page item string into a page object. The string is cut into views by
 * position, the id is parsed from the first, and names are copied into the page before their
 * images are looked up by those names. For example, "1F|a.png|b.png|Home||bg.png" gives id 31, two
 * tab images, the name "Home", an empty spare and a background image.
 */
#include "Vantel/bars/QMXPageInfoItem.h"

#include <vector>

#include "Kestrum/base/qmxImagePrivate.h"

namespace {

// Empty fields are kept, since the meaning of a field is its position: "a||b" gives "a", "" and
// "b", and "a|" gives "a" and "". The views point into the text, which must outlive them.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return fields;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

uint32_t QMXPageInfoItem::ReadPageID(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && isBlank(field[i])) ++i;
  // "0x" is a prefix only when a digit follows; "0xg" reads as the single digit 0.
  if (i + 2 < field.size() && field[i] == '0' && (field[i + 1] == 'x' || field[i + 1] == 'X') &&
      hexDigit(field[i + 2]) >= 0) {
    i += 2;
  }
  uint64_t value = 0;
  for (; i < field.size(); ++i) {
    const int d = hexDigit(field[i]);
    // Parsing stops at the first character that is no hex digit, so "1F px" reads as 31 and "-5"
    // as 0.
    if (d < 0) break;
    value = value * 16 + static_cast<uint64_t>(d);
    // Testing after every digit keeps the value within 32 bits before the next multiplication, so
    // the 64-bit sum cannot overflow however long the field is. "100000000" passes the limit at
    // its ninth digit and gives 0.
    if (value > 0xFFFFFFFFull) return 0;
  }
  return static_cast<uint32_t>(value);
}

std::shared_ptr<QMXPageInfoItem> QMXPageInfoItem::CreateByString(std::string_view item) {
  if (item.empty()) return nullptr;
  const std::vector<std::string_view> fields = splitFields(item);
  auto page = std::make_shared<QMXPageInfoItem>();
  // A field beyond the end reads as empty, so short strings need no separate handling.
  const auto field = [&](size_t n) { return n < fields.size() ? fields[n] : std::string_view(); };
  if (!field(0).empty()) page->nPageID_ = ReadPageID(field(0));
  if (!field(1).empty()) {
    page->nsImgNormal_ = std::string(field(1));
    page->ImgNormal_ = imageQmxNamed(page->nsImgNormal_);
  }
  if (!field(2).empty()) {
    page->nsImgSelected_ = std::string(field(2));
    page->ImgSelected_ = imageQmxNamed(page->nsImgSelected_);
  }
  if (!field(3).empty()) page->nsPageName_ = std::string(field(3));
  if (fields.size() > 4) page->pRev1_ = std::string(fields[4]);
  if (fields.size() > 5) page->pRev2_ = std::string(fields[5]);
  // The suffix test is case-sensitive: "bg.PNG" is kept as text but loads no background.
  if (page->pRev2_.size() >= 4 && page->pRev2_.ends_with(".png")) page->ImgBackground_ = imageQmxNamed(page->pRev2_);
  return page;
}
