#pragma once
// Font: a font by the system's name and a point size. The system's names
// ("HelveticaNeue", "HelveticaNeue-Bold", "Helvetica", "STHeitiSC-Light", ...) are
// mapped to the fonts every machine of ours has: DejaVu for Latin text and
// WenQuanYi Micro Hei for Chinese, with fontconfig falling back for anything else.
// So text measures and draws the same everywhere.

#include <string>

namespace platform {

class Font {
 public:
  // The system font at 17 points.
  Font() = default;

  static Font systemFont(double size);
  static Font boldSystemFont(double size);
  // Any name gives a font: an unknown name draws with the fallback family.
  // An empty name gives the system font.
  static Font named(const std::string& name, double size);

  // The name as given.
  const std::string& fontName() const { return name_; }
  double pointSize() const { return size_; }
  bool isBold() const { return bold_; }
  bool isItalic() const { return italic_; }
  // The families to draw with, first choice first ("DejaVu Sans,WenQuanYi Micro Hei").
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
  std::string families_ = "DejaVu Sans,WenQuanYi Micro Hei";
};

}  // namespace platform
