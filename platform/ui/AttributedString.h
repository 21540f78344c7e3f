#pragma once
// AttributedString: a text with attributes over ranges of it. Ranges count UTF-16
// units, as the platform's ranges do; the runs are kept sorted, never overlap and
// together cover the whole text, so every character has exactly one set of
// attributes. A value that is not set in a run means "the view's own" (its font and
// text colour).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace platform {

// A range of UTF-16 units; location npos stands for "not found".
struct TextRange {
  static constexpr size_t npos = static_cast<size_t>(-1);

  size_t location = 0;
  size_t length = 0;

  bool found() const { return location != npos; }
  size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;

  bool empty() const { return !font && !foregroundColor && !backgroundColor; }
  // This set with every value `other` sets put over it.
  TextAttributes mergedWith(const TextAttributes& other) const;
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

class AttributedString {
 public:
  struct Run {
    TextRange range;
    TextAttributes attributes;
    friend bool operator==(const Run&, const Run&) = default;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, const TextAttributes& attributes = {});

  const std::string& string() const { return text_; }
  // In UTF-16 units.
  size_t length() const { return length_; }
  // Sorted, adjacent runs with equal attributes joined; empty for an empty text.
  const std::vector<Run>& runs() const { return runs_; }
  // The attributes of the character at the UTF-16 index (none past the end).
  TextAttributes attributesAt(size_t index) const;

  // Puts the values `attributes` sets over the range (clipped to the text); values it
  // leaves unset stay as they were. An empty range changes nothing.
  void addAttributes(const TextAttributes& attributes, TextRange range);
  // Replaces the attributes of the range.
  void setAttributes(const TextAttributes& attributes, TextRange range);
  // The UTF-16 range of the first occurrence of `needle`; not found for an empty needle.
  TextRange rangeOfString(std::string_view needle) const;

  friend bool operator==(const AttributedString&, const AttributedString&) = default;

 private:
  template <typename Change>
  void changeRange(TextRange range, Change change);
  void joinRuns();

  std::string text_;
  size_t length_ = 0;
  std::vector<Run> runs_;
};

}  // namespace platform
