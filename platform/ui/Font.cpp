#include "platform/ui/Font.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/ui/TextMeasurer.h"

namespace platform {

namespace {

bool containsNoCase(std::string_view text, std::string_view part) {
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

constexpr const char* kSystemFamilies = "Noto Sans CJK SC,DejaVu Sans";

// The one table from the names the system and its pages use to the families we draw with:
// the first row whose part the name contains wins; a name no row knows is the system font.
// Monospaced parts come before "Sans" ("Noto Sans Mono"), and "Sans" before the serif
// parts ("Microsoft Sans Serif").
// Each list names a Noto CJK face for Chinese, so fontconfig never has to guess one.
struct FamilyRule {
  std::string_view part;
  const char* families;
};
constexpr FamilyRule kFamilyRules[] = {
    // The system font and the sans faces of the system and of pages, first: most names are these.
    {"Helvetica", kSystemFamilies},
    {"Arial", kSystemFamilies},
    {"PingFang", kSystemFamilies},
    {"Heiti", kSystemFamilies},
    {"STXihei", kSystemFamilies},
    {"Hiragino", kSystemFamilies},
    {"Courier", "DejaVu Sans Mono,Noto Sans Mono CJK SC"},
    {"Menlo", "DejaVu Sans Mono,Noto Sans Mono CJK SC"},
    {"Monaco", "DejaVu Sans Mono,Noto Sans Mono CJK SC"},
    {"Consolas", "DejaVu Sans Mono,Noto Sans Mono CJK SC"},
    {"Mono", "DejaVu Sans Mono,Noto Sans Mono CJK SC"},
    {"Sans", kSystemFamilies},
    {"Times", "DejaVu Serif,Noto Serif CJK SC"},
    {"Georgia", "DejaVu Serif,Noto Serif CJK SC"},
    {"Serif", "DejaVu Serif,Noto Serif CJK SC"},
    {"Songti", "DejaVu Serif,Noto Serif CJK SC"},
    {"STSong", "DejaVu Serif,Noto Serif CJK SC"},
};

const char* familiesFor(std::string_view name) {
  for (const FamilyRule& rule : kFamilyRules)
    if (containsNoCase(name, rule.part)) return rule.families;
  return kSystemFamilies;
}

}  // namespace

const char* Font::systemFamilies() { return kSystemFamilies; }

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
