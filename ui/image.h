// Image helpers: the kit keeps its pictures (skins, sprites, icons) as PNG
// bytes inside the program and turns them into GDI+ images here.
//
// The usual form of a loaded picture is an independent 32-bit ARGB bitmap
// that owes nothing to the bytes it came from. Multi-frame pictures (such as
// animated GIFs) must keep reading from their encoded bytes; LoadStreamImage
// returns them together with the memory block and stream they decode from,
// and DisposeImage releases the three together.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/display_scale.h"
#include "ui/gdiplus.h"
#include "ui/surface.h"

namespace vb {

// An image that still reads from the memory block and stream it came from.
struct StreamImage {
  std::unique_ptr<Gdiplus::Image> image;  // owned; reads from stream
  IStream* stream = nullptr;              // owned reference
  HGLOBAL memory = nullptr;               // owned movable global block

  StreamImage() = default;
  StreamImage(StreamImage&& other) noexcept;
  StreamImage& operator=(StreamImage&& other) noexcept;
  ~StreamImage();
};

// Decodes image bytes into an independent 32-bit ARGB bitmap; with
// addSignature the eight PNG signature bytes are put in front first.
// Returns null for empty or undecodable bytes.
std::unique_ptr<Gdiplus::Bitmap> LoadImageFromBytes(std::string_view bytes, bool addSignature = false);
// Decodes image bytes and keeps the image reading from its memory block.
StreamImage LoadStreamImage(std::string_view bytes, bool addSignature = false);
// Releases image, stream and block (whichever are there) and empties them.
void DisposeImage(StreamImage& image);

// Size in pixels; 0 without an image.
int ImageWidth(Gdiplus::Image* image);
int ImageHeight(Gdiplus::Image* image);

// Draws the source part of the image (the whole image when none is given; a
// negative width or height mirrors) stretched into the destination, in
// pixel units.
void DrawImageRect(Gdiplus::Graphics& graphics, Gdiplus::Image* image, const Gdiplus::RectF& destination,
                   std::optional<Gdiplus::RectF> source = {},
                   const Gdiplus::ImageAttributes* attributes = nullptr);

// One of the kit's control pictures as drawn at a display scale: the 1x
// picture, or the one made at 1.5 or 2 times its size (tools/artwork), with
// the number of its pixels per pixel of the 1x picture.
struct ScaledArt {
  Gdiplus::Bitmap* bitmap = nullptr;  // not owned: the caller's 1x picture, or a variant kept until exit
  float density = 1;                  // 1, 1.5 or 2
};
// The picture to draw at the scale: `base` (the 1x one) at 96 dpi and
// below; else the nearest larger variant of resource `resourceId` (its
// number plus VB_ART_150 or VB_ART_200; the 2x one above 150 %), or `base`
// when that is missing.
ScaledArt ArtFor(Gdiplus::Bitmap* base, int resourceId, const DisplayScale& scale);
// Draws the part `source` (in pixels of the 1x picture) of the art into
// the destination, as DrawImageRect does; a variant that is not drawn one
// to one is scaled with high-quality interpolation.
void DrawArt(Gdiplus::Graphics& graphics, const ScaledArt& art, const Gdiplus::RectF& destination,
             const Gdiplus::RectF& source, const Gdiplus::ImageAttributes* attributes = nullptr);

// The bitmap as the bytes of a PNG file (with its signature); empty when
// GDI+ cannot encode it.
std::string EncodePng(Gdiplus::Bitmap& bitmap);

// A window's back buffer laid over a light grey page, so that its
// translucency and shadow show, as PNG file bytes (screenshots).
std::string BackBufferPng(const DibSurface& back);

// Copies the bytes to the address: all of them, or the first `length` when
// 0 < length < bytes.size().
void CopyBytesTo(void* address, std::string_view bytes, size_t length = 0);

}  // namespace vb
