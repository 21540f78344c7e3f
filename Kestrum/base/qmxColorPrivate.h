#pragma once
// The two colour notations the whole system shares, and conversions between them and
// platform colours. Nothing here keeps state; nothing reports an error.
//
// RGB string: parts separated by ","; red, green and blue are decimal integers 0-255,
// an optional fourth part is alpha, a decimal fraction 0-1. Each part is read by the
// platform's leading-number rule (blanks, sign, digits; 0 when none), so "66, 66, 66"
// equals "66,66,66" and "abc" reads 0. A missing colour part counts as 255, a missing
// alpha as 1; parts past the fourth are ignored; nothing is clamped (300 stays 300/255).
// The empty text is one empty part (red 0, green and blue 255); no text at all (a
// missing value) has no parts and gives white.
//
// RGB number: 0xRRGGBB in the low 24 bits; higher bits are ignored when read and 0 when
// written. Colours made from it are opaque.
//
// Colour byte: one signed byte read as RRRGGGBB (levels 0-7, 0-7, 0-3).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/ui/Color.h"

// Colour of an RGB string; alpha from part 4 or 1.
platform::Color colorWithQmxRGBStr(std::string_view rgb);
// The same for a looked-up value: nullptr (or a value that is no text) has no parts.
platform::Color colorWithQmxRGBStr(const platform::Value* rgb);

// The inverted colour of the first three parts, opaque (a fourth part is ignored).
platform::Color colorXORWithQmxRGBStr(std::string_view rgb);
platform::Color colorXORWithQmxRGBStr(const platform::Value* rgb);

// Opaque colour of an RGB number.
platform::Color colorWithRGBULong(uint64_t rgb);
// Opaque colour of a colour byte: (36 r - 16) / 255, (36 g - 16) / 255, (84 b - 40) / 255,
// so level 0 gives a slightly negative component, handed on unchanged.
platform::Color colorWithChar(int8_t rgb);
// The inverted colour with the same alpha; the colour itself when it cannot be read.
platform::Color colorXORUIColor(const platform::Color& color);

// Writes 0, 0, 0, 1 first, then the components (0-1) when they can be read. On systems
// of version 5 or later through the colour's own getter (a grey level gives all three);
// before, from the graphics colour's components when it has at least three (alpha then
// stays 1). A pattern colour, or a grey on an old system, gives false. Null places are
// skipped.
bool getQmxRed(const platform::Color& color, double* red, double* green, double* blue, double* alpha);

// RGB number of the colour: each component times 255, truncated towards zero, low 8 bits;
// 0xFFFFFF when the components cannot be read.
uint64_t colorToRGBULong(const platform::Color& color);
// "r,g,b" of the components times 255, truncated towards zero; "" when they cannot be read.
std::string colorToRGBStr(const platform::Color& color);
