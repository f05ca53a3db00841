// Drawing chores shared by the host window and the controls: the kit's
// rounded shapes, the caption drawing with halo and outline effects, colour
// darkness and the opacity matrix used when bitmaps are composited.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gdiplus.h"
#include "ui/kit.h"

namespace vb {

// Text effects of buttons and labels (other values draw none).
enum TextEffect : int { kEffectNone = 0, kEffectHalo = 3, kEffectOutline = 4 };

// The closed path of four quarter arcs, each in an n by n square in a corner
// of the rectangle (the right and bottom squares end one pixel inside the
// right and bottom edges). n <= 0 gives the plain rectangle.
void AddRoundedRect(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& rect, float n);
void FillRounded(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, float n, Argb colour);
void OutlineRounded(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, float n, Argb colour);
// A plain one-pixel rectangle outline (rect.Width x rect.Height pixels).
void OutlineRect(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, Argb colour,
                 Gdiplus::DashStyle dash = Gdiplus::DashStyleSolid);

// 0.299 R + 0.587 G + 0.114 B < 192.
bool IsDarkArgb(Argb argb);
bool IsDarkColour(Colour colour);

// Draws text in a rectangle with an optional halo (effect 3) or outline
// (effect 4) behind it; an effect colour of 0 is white 85 behind dark text
// and black 75 behind light text.
void DrawCaption(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, std::wstring_view text,
                 const Gdiplus::Font* font, Argb colour, const Gdiplus::StringFormat* format, int effect,
                 Argb effectColour);

// With ellipsis trimming on a single line: the text cut so that it fits in
// `width` with "…" behind it, or empty when the text fits (or the format
// does not trim). Done here so every GDI+ version shows the same ending.
std::wstring EllipsisFit(Gdiplus::Graphics& g, std::wstring_view text, const Gdiplus::Font* font,
                         const Gdiplus::StringFormat* format, float width);

// The lines of a wrapped text: each as long as fits in `width` by
// `measure`, a Latin word kept whole where it can be. A line never starts
// with closing punctuation ("！", "，", "。", "）", "”" …) and never ends
// with opening punctuation ("（", "“" …): the character before goes down
// with it, so no mark stands alone. The text's own line breaks end lines.
std::vector<std::wstring> WrapLines(std::wstring_view text, float width,
                                    const std::function<float(std::wstring_view)>& measure);
// The text with a line break at each wrap of WrapLines, measured with the
// font and format on `g` (the format's own wrapping is not used for it).
std::wstring WrappedText(Gdiplus::Graphics& g, std::wstring_view text, const Gdiplus::Font* font,
                         const Gdiplus::StringFormat* format, float width);

// Image attributes that multiply alpha by opacity / 255 (null at 255).
std::unique_ptr<Gdiplus::ImageAttributes> OpacityAttributes(int opacity);

// Rounds each of x, y, width and height to whole pixels.
Gdiplus::RectF SnapRect(const Gdiplus::RectF& rect);

// Draws the source part of the image into the destination as a nine-grid:
// the corners keep their size, the edges stretch along, the centre cell
// (given in image coordinates) stretches both ways. An image of `density`
// pixels per destination pixel (a picture made at 1.5 or 2 times its size)
// keeps its corners at their size in destination pixels.
void DrawNineGrid(Gdiplus::Graphics& g, Gdiplus::Image* image, const Gdiplus::RectF& source,
                  const Gdiplus::RectF& centre, const Gdiplus::RectF& destination, float density = 1);

// The border styles of labels and pictures: 0 none, 1 sunken, 2 raised,
// 3 solid grey, 4 dashed; any other value is the ARGB colour of a solid
// one-pixel border. Drawn on (0, 0, width, height).
void DrawBorder(Gdiplus::Graphics& g, float width, float height, Argb border);

// True when the two rectangles overlap by more than 1e-7 in both directions.
bool RectsOverlap(const Gdiplus::RectF& a, const Gdiplus::RectF& b);
// The smallest RECT that holds the float rectangle.
RECT ToRect(const Gdiplus::RectF& rect);

// The scale a graphics draws at: that of a surface's layout pixels
// (ui/display_scale.h), 1 for none. The kit scales both axes alike.
float ScaleOf(const Gdiplus::Graphics& g);

}  // namespace vb
