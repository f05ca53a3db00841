/*
 * Turns encoded picture bytes into GDI+ images and back, and draws them at the display scale. Both
 * loaders begin with OpenStream, which copies the bytes into a global block with a stream on top;
 * one then redraws the picture into a free-standing bitmap, the other hands block and stream on
 * inside a StreamImage. ArtFor picks and caches the enlarged variant of a control picture, and
 * DrawArt converts 1x coordinates to that variant's pixels. The variant cache has no lock, so
 * calls to ArtFor must not overlap.
 */
#include "ui/image.h"

#include "assets/resource_ids.h"
#include "ui/drawing.h"
#include "ui/gdi_handles.h"
#include "ui/kit.h"

#include <cstring>
#include <map>
#include <utility>

namespace vb {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Copies the bytes (behind the signature when asked) into a new movable
// block and opens a stream on it that leaves the block alone on release.
bool OpenStream(std::string_view bytes, bool addSignature, HGLOBAL& memory, IStream*& stream) {
  // Both outputs are cleared first and again after a failed step, so the caller gets either block
  // and stream together or two nulls.
  memory = nullptr;
  stream = nullptr;
  if (bytes.empty()) return false;
  const size_t extra = addSignature ? sizeof(kPngSignature) : 0;
  memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size() + extra);
  if (!memory) return false;
  auto* p = static_cast<unsigned char*>(GlobalLock(memory));
  if (!p) {
    GlobalFree(memory);
    memory = nullptr;
    return false;
  }
  if (addSignature) std::memcpy(p, kPngSignature, extra);
  // With the signature, 100 bytes make a block of 108 and the data starts at offset 8.
  std::memcpy(p + extra, bytes.data(), bytes.size());
  GlobalUnlock(memory);
  if (FAILED(CreateStreamOnHGlobal(memory, FALSE, &stream))) {
    GlobalFree(memory);
    memory = nullptr;
    stream = nullptr;
    return false;
  }
  return true;
}

}  // namespace

StreamImage::StreamImage(StreamImage&& other) noexcept { *this = std::move(other); }

// The stream and block fields are emptied in the source, so its destructor cannot release them a
// second time. Without the self-check, DisposeImage would destroy the very image being moved.
StreamImage& StreamImage::operator=(StreamImage&& other) noexcept {
  if (this != &other) {
    DisposeImage(*this);
    image = std::move(other.image);
    stream = std::exchange(other.stream, nullptr);
    memory = std::exchange(other.memory, nullptr);
  }
  return *this;
}

StreamImage::~StreamImage() { DisposeImage(*this); }

// A failed load shows as a null image in the result; its stream and memory are then null too.
StreamImage LoadStreamImage(std::string_view bytes, bool addSignature) {
  StreamImage result;
  if (!OpenStream(bytes, addSignature, result.memory, result.stream)) return result;
  auto image = std::make_unique<Gdiplus::Image>(result.stream);
  if (image->GetLastStatus() == Gdiplus::Ok) result.image = std::move(image);
  else DisposeImage(result);
  return result;
}

// GDI+ goes on reading from the stream behind a decoded image, so the pixels are redrawn into a
// new bitmap before stream and block go away at the end of the function.
std::unique_ptr<Gdiplus::Bitmap> LoadImageFromBytes(std::string_view bytes, bool addSignature) {
  HGLOBAL rawMemory = nullptr;
  IStream* rawStream = nullptr;
  if (!OpenStream(bytes, addSignature, rawMemory, rawStream)) return nullptr;
  const UniqueGlobal memory(rawMemory);
  const ComRef<IStream> stream(rawStream);  // released before the block is freed
  Gdiplus::Image decoded(stream.get());
  if (decoded.GetLastStatus() != Gdiplus::Ok) return nullptr;
  const int w = int(decoded.GetWidth()), h = int(decoded.GetHeight());
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
  if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
  Gdiplus::Graphics g(bitmap.get());
  // Source copy writes alpha values as they are instead of blending them with the empty bitmap.
  // The explicit pixel rectangles below keep a resolution stored in the picture from changing its
  // drawn size.
  g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  g.DrawImage(&decoded, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
  return bitmap;
}

// The order matters: the image reads from the stream and the stream from the block, so each goes
// before what it rests on. The nulls at the end make a second call, such as the destructor's, do
// nothing.
void DisposeImage(StreamImage& image) {
  image.image.reset();
  if (image.stream) image.stream->Release();
  if (image.memory) GlobalFree(image.memory);
  image.stream = nullptr;
  image.memory = nullptr;
}

int ImageWidth(Gdiplus::Image* image) { return image ? int(image->GetWidth()) : 0; }
int ImageHeight(Gdiplus::Image* image) { return image ? int(image->GetHeight()) : 0; }

void DrawImageRect(Gdiplus::Graphics& graphics, Gdiplus::Image* image, const Gdiplus::RectF& destination,
                   std::optional<Gdiplus::RectF> source, const Gdiplus::ImageAttributes* attributes) {
  if (!image) return;
  const Gdiplus::RectF s =
      source.value_or(Gdiplus::RectF(0, 0, float(image->GetWidth()), float(image->GetHeight())));
  graphics.DrawImage(image, destination, s.X, s.Y, s.Width, s.Height, Gdiplus::UnitPixel, attributes);
}

// A factor of 1.25 or 1.5 gives the 1.5 variant; 1.75 or 3 gives the 2x one.
ScaledArt ArtFor(Gdiplus::Bitmap* base, int resourceId, const DisplayScale& scale) {
  const float f = scale.Factor();
  if (f <= 1.0f) return {base, 1};
  const float density = f <= 1.5f ? 1.5f : 2.0f;
  const int id = resourceId + (density == 1.5f ? VB_ART_150 : VB_ART_200);
  // Decoded on first use and kept until exit, as the 1x pictures are.
  static auto* variants = new std::map<int, std::unique_ptr<Gdiplus::Bitmap>>;
  auto [it, added] = variants->try_emplace(id);
  // A failed decode leaves a null entry in the map, so it is not tried again and later calls go
  // straight to the 1x picture.
  if (added) it->second = LoadImageFromBytes(ResourceBytes(id));
  if (!it->second) return {base, 1};
  return {it->second.get(), density};
}

void DrawArt(Gdiplus::Graphics& graphics, const ScaledArt& art, const Gdiplus::RectF& destination,
             const Gdiplus::RectF& source, const Gdiplus::ImageAttributes* attributes) {
  if (!art.bitmap) return;
  const float d = art.density;
  // At density 1.5, a source part at x 10 with width 20 becomes x 15 with width 30 in the variant.
  const Gdiplus::RectF from(source.X * d, source.Y * d, source.Width * d, source.Height * d);
  if (d == 1 || d == ScaleOf(graphics)) {
    DrawImageRect(graphics, art.bitmap, destination, from, attributes);
    return;
  }
  const Gdiplus::InterpolationMode old = graphics.GetInterpolationMode();
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  DrawImageRect(graphics, art.bitmap, destination, from, attributes);
  graphics.SetInterpolationMode(old);
}

// Of 10 bytes, a length of 4 copies 4, while 0 or 20 copies all 10. The target must have room for
// that many, as nothing here can check it.
void CopyBytesTo(void* address, std::string_view bytes, size_t length) {
  if (!address) return;
  const size_t n = (length > 0 && length < bytes.size()) ? length : bytes.size();
  std::memcpy(address, bytes.data(), n);
}

std::string EncodePng(Gdiplus::Bitmap& bitmap) {
  CLSID png{};
  CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);  // the PNG encoder
  IStream* raw = nullptr;
  // With no block passed in and TRUE given, the stream allocates its own memory and frees it on
  // the last release.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &raw))) return {};
  ComRef<IStream> stream(raw);
  if (bitmap.Save(stream.get(), &png, nullptr) != Gdiplus::Ok) return {};
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::string bytes(size_t(stat.cbSize.QuadPart), '\0');
  LARGE_INTEGER zero{};
  // Saving leaves the position behind the written bytes, so the stream must be rewound or the read
  // would return nothing.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  bytes.resize(read);
  return bytes;
}

std::string BackBufferPng(const DibSurface& back) {
  if (back.Empty()) return {};
  Gdiplus::Bitmap page(back.Width(), back.Height(), PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&page);
    g.Clear(Gdiplus::Color(255, 0xE4, 0xE6, 0xEA));
    // GDI may still hold batched drawing for the back buffer; flushing it makes those pixels
    // present before GDI+ reads them.
    GdiFlush();
    g.DrawImage(back.Bitmap(), 0, 0, back.Width(), back.Height());
  }
  return EncodePng(page);
}

}  // namespace vb
