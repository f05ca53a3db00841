#include "app/skin_colours.h"

#include <cmath>

namespace vb {
namespace {

constexpr Colour kWhite = 0xFFFFFF;
constexpr int kNotesAlpha = 150;
// The models below leave out the drawing's gradients and the window's
// own translucency; this margin covers them.
constexpr double kMargin = 0.25;
constexpr int kRandomDraws = 4096;

double Channel(uint32_t value) {
  const double c = double(value & 0xFF) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The face of a button under its caption in its darkest state (focused):
// the light face with the skin's gradient half-way down, 102 opaque (see
// ui/controls/button.cpp). It is the worst case already: no margin.
Colour ButtonFace(Colour skin) {
  return Composite(ToArgb(skin, 102), Composite(ToArgb(kLightText, 204), skin));
}

bool Enough(Colour a, Colour b, double margin = kMargin) { return ContrastRatio(a, b) >= kMinContrast + margin; }

uint32_t NextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

double RelativeLuminance(Colour colour) {
  return 0.2126 * Channel(colour) + 0.7152 * Channel(colour >> 8) + 0.0722 * Channel(colour >> 16);
}

double ContrastRatio(Colour a, Colour b) {
  double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

Colour Composite(Argb over, Colour under) {
  const uint32_t alpha = over >> 24;
  const Colour top = FromArgb(over);
  Colour result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t t = (top >> shift) & 0xFF, u = (under >> shift) & 0xFF;
    result |= ((t * alpha + u * (255 - alpha) + 127) / 255) << shift;
  }
  return result;
}

SkinTextColours TextColoursFor(Colour skin) {
  SkinTextColours colours{.title = ToArgb(kWhite, 250), .count = ToArgb(kLightText)};
  int alpha = kNotesAlpha;
  while (alpha < 254 && !Enough(Composite(ToArgb(kLightText, alpha), skin), skin)) alpha += 8;
  colours.notes = ToArgb(kLightText, alpha > 254 ? 254 : alpha);
  // The caption darkens in steps until it stands out from the face.
  const Colour face = ButtonFace(skin);
  Colour caption = kButtonCaption;
  while (caption > 0 && !Enough(caption, face, 0)) caption -= 0x101010;
  colours.buttons = ToArgb(caption);
  return colours;
}

bool ReadableSkin(Colour skin) {
  const SkinTextColours c = TextColoursFor(skin);
  return Enough(FromArgb(c.title), skin) && Enough(Composite(c.notes, skin), skin) && Enough(FromArgb(c.count), skin) &&
         Enough(FromArgb(c.buttons), ButtonFace(skin), 0);
}

Colour RandomReadableSkin(uint32_t& state) {
  for (int i = 0; i < kRandomDraws; ++i) {
    const uint32_t r = NextRandom(state) % 256, g = NextRandom(state) % 256, b = NextRandom(state) % 256;
    const Colour skin = RGB(r, g, b);
    if (ReadableSkin(skin)) return skin;
  }
  return kDefaultSkin;
}

}  // namespace vb
