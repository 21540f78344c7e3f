#include "platform/ui/Font.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/TextMeasurer.h"

namespace platform {

namespace {

bool containsNoCase(const std::string& text, std::string_view part) {
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

// Families chosen by the kind of face the system's name asks for.
std::string familiesFor(const std::string& name) {
  static const char* const kMono[] = {"Courier", "Menlo", "Mono"};
  static const char* const kSerif[] = {"Times", "Georgia", "Serif", "Songti", "STSong"};
  static const char* const kChinese[] = {"Heiti", "PingFang", "STXihei", "Hiragino", "WenQuanYi"};
  for (const char* part : kMono)
    if (containsNoCase(name, part)) return "DejaVu Sans Mono,WenQuanYi Micro Hei Mono";
  for (const char* part : kSerif)
    if (containsNoCase(name, part)) return "DejaVu Serif,WenQuanYi Micro Hei";
  for (const char* part : kChinese)
    if (containsNoCase(name, part)) return "WenQuanYi Micro Hei,DejaVu Sans";
  return "DejaVu Sans,WenQuanYi Micro Hei";
}

}  // namespace

Font Font::systemFont(double size) { return named("HelveticaNeue", size); }

Font Font::boldSystemFont(double size) { return named("HelveticaNeue-Bold", size); }

Font Font::named(const std::string& name, double size) {
  Font f;
  f.name_ = name.empty() ? std::string("HelveticaNeue") : name;
  f.size_ = size;
  f.bold_ = containsNoCase(f.name_, "Bold") || containsNoCase(f.name_, "Semibold") ||
            containsNoCase(f.name_, "Heavy") || containsNoCase(f.name_, "Black");
  f.italic_ = containsNoCase(f.name_, "Italic") || containsNoCase(f.name_, "Oblique");
  f.families_ = familiesFor(f.name_);
  return f;
}

Font Font::withSize(double size) const {
  Font f = *this;
  f.size_ = size;
  return f;
}

double Font::lineHeight() const { return TextMeasurer::current()->lineHeight(*this); }

}  // namespace platform
