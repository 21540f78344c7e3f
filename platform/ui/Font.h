#pragma once
// Font: a font by the system's name and a point size. The system's names
// ("HelveticaNeue", "HelveticaNeue-Bold", "Helvetica", "Arial", "PingFangSC-Regular",
// "STHeitiSC-Light", ...) are mapped, in one table, to the fonts every machine of ours
// has: Noto Sans CJK SC stands in for the system font (Latin, digits and Chinese in one
// current face), DejaVu Sans Mono and DejaVu Serif for monospaced and serif names, each
// with its Noto CJK companion for Chinese. So text measures and draws the same everywhere.

#include <string>

namespace platform {

class Font {
 public:
  // The system font at 17 points.
  Font() = default;

  static Font systemFont(double size);
  static Font boldSystemFont(double size);
  // Any name gives a font: an unknown name draws with the system font's families.
  // An empty name gives the system font.
  static Font named(const std::string& name, double size);

  // The families the system font draws with, first choice first.
  static const char* systemFamilies();

  // The name as given.
  const std::string& fontName() const { return name_; }
  double pointSize() const { return size_; }
  bool isBold() const { return bold_; }
  bool isItalic() const { return italic_; }
  // The families to draw with, first choice first ("Noto Sans CJK SC,DejaVu Sans").
  const std::string& familyList() const { return families_; }
  Font withSize(double size) const;
  // The height of one line of text, by the installed text measurer.
  double lineHeight() const;

  friend bool operator==(const Font&, const Font&) = default;

 private:
  std::string name_ = "HelveticaNeue";
  double size_ = 17;
  bool bold_ = false;
  bool italic_ = false;
  std::string families_ = systemFamilies();
};

}  // namespace platform
