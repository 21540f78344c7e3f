#pragma once
// Color: a colour value. Made from red, green, blue (0..1), from a white level
// (the platform keeps those in a two-component grey space), or as a pattern that
// tiles an image. Components are kept as given: values outside 0..1 are not clamped.

#include <memory>
#include <vector>

namespace platform {

class Image;

class Color {
 public:
  enum class Space { RGB, White, Pattern };

  // Opaque black.
  Color() = default;
  Color(double red, double green, double blue, double alpha = 1);

  static Color rgba(double red, double green, double blue, double alpha = 1) { return {red, green, blue, alpha}; }
  static Color white(double level, double alpha = 1);
  static Color pattern(std::shared_ptr<const Image> image);
  // An RGB colour from hue (turns: 0 and 1 are red; outside 0..1 wraps round), saturation
  // and brightness (0..1, clamped).
  static Color hsb(double hue, double saturation, double brightness, double alpha = 1);

  static Color clear() { return white(0, 0); }
  static Color black() { return white(0); }
  static Color whiteColor() { return white(1); }
  static Color gray() { return white(0.5); }
  static Color lightGray() { return white(2.0 / 3); }
  static Color darkGray() { return white(1.0 / 3); }
  // The platform's light text colour: white at 60 %.
  static Color lightText() { return white(1, 0.6); }
  static Color red() { return {1, 0, 0}; }
  static Color green() { return {0, 1, 0}; }
  static Color blue() { return {0, 0, 1}; }

  Space space() const { return space_; }
  // Red, green and blue (a white level gives it to all three); a pattern has none.
  double redComponent() const { return r_; }
  double greenComponent() const { return g_; }
  double blueComponent() const { return b_; }
  double alpha() const { return a_; }
  bool isPattern() const { return space_ == Space::Pattern; }
  const std::shared_ptr<const Image>& patternImage() const { return pattern_; }

  // The platform's component getter: false (and nothing written) for a pattern.
  bool getRed(double* red, double* green, double* blue, double* alpha) const;
  // Hue (0..1, 0 for greys), saturation and brightness of the colour's red, green and blue;
  // false (and nothing written) for a pattern.
  bool getHue(double* hue, double* saturation, double* brightness, double* alpha) const;
  // The underlying graphics colour's components: [w, a] for a white level,
  // [r, g, b, a] for RGB, nothing for a pattern.
  std::vector<double> components() const;

  Color withAlpha(double alpha) const;

  // Same space, same components, and for patterns the same image.
  friend bool operator==(const Color& a, const Color& b);

 private:
  Space space_ = Space::White;
  double r_ = 0;
  double g_ = 0;
  double b_ = 0;
  double a_ = 1;
  std::shared_ptr<const Image> pattern_;
};

}  // namespace platform
