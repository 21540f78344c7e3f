#pragma once
// TextMeasurer: the one place text is measured. The default measures with Pango,
// exactly as the Cairo context draws; tests that assert exact numbers install a
// fixed-metrics measurer instead. Sizes are in points.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/TextStyle.h"

namespace platform {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The height of one line in the font.
  virtual double lineHeight(const Font& font) const = 0;
  // The text as one line, never wrapped. An empty text has no size.
  virtual Size sizeOfLine(std::string_view text, const Font& font) const = 0;
  // The lines the text breaks into at the given width: line breaks in the text
  // always start a new line; CharWrap breaks between any two characters, every
  // other mode between words (a word wider than the line is broken by character).
  // A width of 0 or less does not wrap. Trailing blanks of a line are dropped.
  virtual std::vector<std::string> wrapLines(std::string_view text, const Font& font, double width,
                                             LineBreakMode mode) const = 0;
  // The size of the wrapped text: the widest line by the lines' height. With a
  // positive maxHeight only the whole lines that fit count (at least one).
  virtual Size sizeWrapped(std::string_view text, const Font& font, double width, LineBreakMode mode,
                           double maxHeight = 0) const;

  // The installed measurer (the Pango one unless a test installed another).
  static std::shared_ptr<const TextMeasurer> current();
  // nullptr puts the Pango measurer back.
  static void install(std::shared_ptr<const TextMeasurer> measurer);

  // Installs a measurer for the life of a scope (a test) and puts the previous one back.
  class Scope {
   public:
    explicit Scope(std::shared_ptr<const TextMeasurer> measurer);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<const TextMeasurer> previous_;
  };
};

}  // namespace platform
