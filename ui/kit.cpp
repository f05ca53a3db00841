/*
 * Sets up the process-wide state behind Kit() and gives the rest of the kit its fonts, colours,
 * resource bytes and host lookup. KitStartup is the entry point and its order counts: GDI+ must
 * run before the default font and the button strip are made, and the cursor and icon must be
 * loaded before the window class that uses them is registered. The default font then serves
 * MakeFont as the fallback for unknown families. Nothing here takes a lock on the shared state.
 */
#include "ui/kit.h"

#include <commctrl.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <vector>

#include "assets/resource_ids.h"
#include "base/text.h"
#include "ui/controls/control.h"
#include "ui/controls/popup_menu.h"
#include "ui/font_choice.h"
#include "ui/gdi_handles.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {
namespace {

// The Windows major version from the process environment block (the
// version the program's manifest lets Windows report).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // GCC cannot see the TEB behind the segment read
int ReadOsMajorVersion() {
  const auto* peb = reinterpret_cast<const unsigned char*>(NtCurrentTeb()->ProcessEnvironmentBlock);
  if (!peb) return 0;
  ULONG major = 0;
  // The offset fits only the 64-bit layout of the block; a 32-bit build would need another.
  std::memcpy(&major, peb + 0x118, sizeof(major));  // PEB.OSMajorVersion on x64
  return int(major);
}
#pragma GCC diagnostic pop

// GDI+ reports an unknown family through the object's status, so that is tested before
// availability. ChooseDefaultFont also passes this function on as the test for installed faces.
bool FamilyExists(std::string_view face) {
  const std::wstring wide = ToWide(face);
  Gdiplus::FontFamily family(wide.c_str());
  return family.GetLastStatus() == Gdiplus::Ok && family.IsAvailable();
}

// The face of the system caption font, when the system tells it.
std::optional<std::string> CaptionFace() {
  // The record without its padded-border field, as older systems fill it.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return std::nullopt;
  return ToAnsi(std::wstring_view(metrics.lfCaptionFont.lfFaceName));
}

// True when the family has glyphs for the program's own (Chinese) texts.
bool ShowsChinese(const WCHAR* face) {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfCharSet = DEFAULT_CHARSET;
  // The record starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name stays
  // terminated even when it is cut.
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  const UniqueFont font(CreateFontIndirectW(&lf));
  if (!font) return false;
  const UniqueDc dc(CreateCompatibleDC(nullptr));
  // Declared after the font and the device context, so it is destroyed first, while both still
  // exist.
  const SelectScope selected(dc.get(), font.get());
  static constexpr WCHAR kSample[] = L"确认提示数据";
  // One slot for each sample character, without the terminating null: six here. The family passes
  // only if six glyphs are reported and none carries 0xFFFF, the mark for a missing glyph; an
  // error return fails the count test.
  WORD glyphs[std::size(kSample) - 1] = {};
  const DWORD n = GetGlyphIndicesW(dc.get(), kSample, int(std::size(glyphs)), glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  return n == std::size(glyphs) && std::none_of(std::begin(glyphs), std::end(glyphs), [](WORD g) { return g == 0xFFFF; });
}

// The first installed family that makes a usable font and shows Chinese
// text, else the first that makes a usable font at all (vertical "@"
// families skipped).
std::string FirstInstalledFamily() {
  Gdiplus::InstalledFontCollection installed;
  const int count = installed.GetFamilyCount();
  if (count <= 0) return {};
  std::vector<Gdiplus::FontFamily> families(static_cast<size_t>(count));
  int found = 0;
  if (installed.GetFamilies(count, families.data(), &found) != Gdiplus::Ok) return {};
  std::string first;
  // A family that shows Chinese ends the search at once. The first other usable one is only
  // remembered and returned if the whole list holds no better.
  for (int i = 0; i < found; ++i) {
    WCHAR name[LF_FACESIZE] = {};
    if (families[size_t(i)].GetFamilyName(name) != Gdiplus::Ok || !name[0] || name[0] == L'@') continue;
    Gdiplus::Font probe(&families[size_t(i)], 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    if (probe.GetLastStatus() != Gdiplus::Ok) continue;
    if (ShowsChinese(name)) return ToAnsi(name);
    if (first.empty()) first = ToAnsi(name);
  }
  return first;
}

void ChooseDefaultFont(KitState& kit) {
  const std::string face = ChooseDefaultFontFace(FamilyExists, CaptionFace(), FirstInstalledFamily());
  if (!face.empty()) {
    const std::wstring wide = ToWide(face);
    Gdiplus::FontFamily family(wide.c_str());
    kit.DefaultFont = std::make_unique<Gdiplus::Font>(&family, 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  }
  // The status is tested as well as the pointer, because a GDI+ font object exists even when the
  // family could not supply the regular style.
  if (!kit.DefaultFont || kit.DefaultFont->GetLastStatus() != Gdiplus::Ok) {
    // Nothing installed makes a font: GDI+'s generic family, if it has one.
    kit.DefaultFont = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), 12.0f,
                                                      Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  }
}

void LoadSystemButtonSprite(KitState& kit) {
  // The strip is embedded without its PNG signature; the loader restores it.
  std::unique_ptr<Gdiplus::Bitmap> decoded = LoadImageFromBytes(ResourceBytes(VB_IDR_SYSTEM_BUTTONS), true);
  // Without the resource, or when it cannot be decoded, SystemButtonSprite stays null and start-up
  // goes on.
  if (!decoded) return;
  const int w = ImageWidth(decoded.get()), h = ImageHeight(decoded.get());
  auto sprite = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(sprite.get());
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    g.DrawImage(decoded.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
  }
  kit.SystemButtonSprite = std::move(sprite);
}

// Reads KitClassIcon and DefaultCursor from the state, so both must be set before the call.
// CreateKitWindow uses this class unless its caller names another.
void RegisterKitClass(KitState& kit) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;  // hosts subclass their windows
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = kit.KitClassIcon;
  wc.hCursor = kit.DefaultCursor;
  // Windows takes a system colour index plus one in place of a brush handle here.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kKitWindowClass;
  RegisterClassExW(&wc);
}

}  // namespace

// Tries the fixed face, then the caption face, then the first installed one, which is returned
// untested and may be empty. A caption of "Tahoma" is swapped for the fixed face, which has just
// been refused, so that case normally ends at the first installed family. An installed "Segoe UI"
// caption would be returned as it is.
std::string ChooseDefaultFontFace(const std::function<bool(std::string_view)>& exists,
                                  std::optional<std::string> captionFace, std::string_view firstInstalled) {
  static constexpr char kSongTi[] = "宋体";
  if (exists(kSongTi)) return kSongTi;
  std::string caption = captionFace.value_or(kSongTi);
  if (caption == "Tahoma") caption = kSongTi;
  if (!caption.empty() && exists(caption)) return caption;
  return std::string(firstInstalled);
}

// The state is made on the first call and never deleted, so no destructor touches its GDI+ objects
// while the process shuts down.
KitState& Kit() {
  static KitState* state = new KitState;  // lives until the process ends
  return *state;
}

void KitStartup() {
  KitState& kit = Kit();
  if (kit.started) return;
  // Set before the work begins, so a call that comes in during start-up returns at once instead of
  // starting everything twice.
  kit.started = true;

  Gdiplus::GdiplusStartupInput input;  // version 1, no background thread
  Gdiplus::GdiplusStartup(&kit.gdiplusToken, &input, nullptr);
  kit.OsMajorVersion = ReadOsMajorVersion();
  ChooseDefaultFont(kit);
  kit.DefaultCursor = LoadCursorW(nullptr, IDC_ARROW);
  LoadSystemButtonSprite(kit);
  kit.KitClassIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(VB_IDI_PROGRAM));
  RegisterKitClass(kit);
  // The tooltip class of every host lives in the common controls.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  FillEditMenu(EditMenu());
}

// Red and blue change places: colour 0x00112233 with alpha 128 gives 0x80332211, and with no alpha
// 0xFE332211. Other alphas keep only their low byte, so 256 becomes 0, fully transparent.
Argb ToArgb(Colour colour, std::optional<int> alpha) {
  const unsigned a = (!alpha || *alpha == 255) ? 254u : unsigned(*alpha) & 255u;
  const unsigned r = colour & 255, g = (colour >> 8) & 255, b = (colour >> 16) & 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// 0x80332211 gives back 0x00112233.
Colour FromArgb(Argb argb) {
  const unsigned r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  return r | (g << 8) | (b << 16);
}

std::string FontFace(const Gdiplus::Font* font) {
  if (!font) return {};
  Gdiplus::FontFamily family;
  if (font->GetFamily(&family) != Gdiplus::Ok) return {};
  WCHAR name[LF_FACESIZE] = {};
  family.GetFamilyName(name);
  return ToAnsi(name);
}

// A given style replaces all the style bits: asking for bold (1) on an italic font (2) gives 1,
// not 3. The size of the base is passed on as pixels, so the base must itself be a pixel-unit
// font.
std::unique_ptr<Gdiplus::Font> ChangedFont(const Gdiplus::Font* base, const FontChange& change) {
  return MakeFont(change.face ? *change.face : FontFace(base), change.size.value_or(base ? base->GetSize() : 12.0f),
                  change.style.value_or(base ? base->GetStyle() : 0));
}

// Tries the named family, then that of the default font, then GDI+'s generic sans serif; size and
// style stay as asked in each case. The middle step tests for null because DefaultFont is empty
// until start-up has chosen it.
std::unique_ptr<Gdiplus::Font> MakeFont(std::string_view face, float sizeInPixels, int style) {
  const std::wstring wide = ToWide(face);
  Gdiplus::FontFamily family(wide.c_str());
  if (family.GetLastStatus() == Gdiplus::Ok && family.IsAvailable()) {
    return std::make_unique<Gdiplus::Font>(&family, sizeInPixels, style, Gdiplus::UnitPixel);
  }
  Gdiplus::FontFamily fallback;
  if (Kit().DefaultFont && Kit().DefaultFont->GetFamily(&fallback) == Gdiplus::Ok) {
    return std::make_unique<Gdiplus::Font>(&fallback, sizeInPixels, style, Gdiplus::UnitPixel);
  }
  return std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), sizeInPixels, style,
                                         Gdiplus::UnitPixel);
}

// The pointer comes from a window property and is not owned by the caller. The IsWindow test lets
// callers such as the popup message loop ask about a window that may already be gone.
DuiHostWindow* HostOf(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  return static_cast<DuiHostWindow*>(GetPropW(window, kHostProperty));
}

// Passing the last hit back as `after` walks through all controls of one type. Its next link is
// read directly, so it must still be a live control, and it is not checked to belong to this
// window's host.
DuiControl* FindControl(HWND window, DuiControl* after, int type) {
  DuiHostWindow* host = HostOf(window);
  if (!host) return nullptr;
  DuiControl* c = after ? after->next : host->firstControl;
  for (; c; c = c->next) {
    if (c->type == type) return c;
  }
  return nullptr;
}

void EnsureScratchSurface(int width, int height) {
  DibSurface& s = Kit().ScratchSurface;
  if (!s.Empty() && s.Width() >= width && s.Height() >= height) return;
  // Each side grows on its own: a 300 x 50 surface asked for 200 x 100 becomes 300 x 100. Taking
  // the larger value per side keeps hosts of different shapes from shrinking it for each other.
  s.Create(std::max(s.Width(), width), std::max(s.Height(), height));
}

std::string_view ResourceBytes(int id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return {};
  // The view points straight into the loaded program file, so nothing is copied or freed and it
  // stays valid while the process runs. The bytes are read-only and not null-terminated; the
  // length comes from the resource itself.
  return std::string_view(static_cast<const char*>(data), SizeofResource(module, found));
}

}  // namespace vb
