// The main window's text colours under a skin colour, and the skins under
// which every text stays readable.
//
// The window's texts sit on the skin (title, notes, count), on button
// faces tinted with the skin (start, export) or over the progress bar
// (percentage). `TextColoursFor` keeps each text's own colour while it
// has a contrast of at least kMinContrast to what it sits on, and changes
// it where it has not: the notes become more opaque, the button captions
// darker. `ReadableSkin` tells whether every text then keeps that
// contrast; the skin-colour button draws only such skins. The contrast is
// the usual ratio of relative luminances, (L1 + 0.05) / (L2 + 0.05).
#pragma once

#include <cstdint>

#include "ui/kit.h"

namespace vb {

inline constexpr double kMinContrast = 3.0;
inline constexpr Colour kDefaultSkin = 0x808080;  // grey
// The texts' own colours, which TextColoursFor keeps where they read.
inline constexpr Colour kLightText = 0xECECEC;      // notes and count
inline constexpr Colour kButtonCaption = 0x606060;  // "开 始" and "导 出"

struct SkinTextColours {
  Argb title = 0;    // the title label, white 250 with a halo
  Argb notes = 0;    // the two notes: 0xECECEC, at least 150 opaque
  Argb count = 0;    // the count label: 0xECECEC
  Argb buttons = 0;  // the captions of "开 始" and "导 出": 0x606060 or darker
};

// Relative luminance of a COLORREF (0 black .. 1 white).
double RelativeLuminance(Colour colour);
double ContrastRatio(Colour a, Colour b);
// `over` (an ARGB value) composited onto the opaque `under` (COLORREF).
Colour Composite(Argb over, Colour under);

SkinTextColours TextColoursFor(Colour skin);
// Every text keeps kMinContrast under `skin` with TextColoursFor's colours
// (with a small margin for the drawing's own shading).
bool ReadableSkin(Colour skin);

// A random readable skin (xorshift on `state`): the default grey when none
// was found in a bounded number of draws.
Colour RandomReadableSkin(uint32_t& state);

}  // namespace vb
