// DuiStringFormat: the one place where the kit makes GDI+ string formats.
//
// A wrapper around one Gdiplus::StringFormat with property getters and
// setters in the kit's (value, given) style. It either owns the format
// (after Create) or only points at one: a control that keeps a format for
// its whole life takes it over with Detach() (or makes it at once with
// MakeStringFormat) and holds it in a std::unique_ptr, and a wrapper made
// over a borrowed format (Borrow) edits a control's format in place
// without ever deleting it. Not a control; GUI thread only, like GDI+.
#pragma once

#include <memory>
#include <optional>

#include "ui/gdiplus.h"

namespace vb {

struct StringFormatArgs {
  int flags = 0;                     // Gdiplus::StringFormatFlags bits
  LANGID language = LANG_NEUTRAL;
  std::optional<int> alignment;      // StringAlignment: 0 near, 1 centre, 2 far
  std::optional<int> lineAlignment;  // the same, across the lines
  std::optional<int> trimming;       // StringTrimming (3: ellipsis after a character)
  std::optional<int> hotkeyPrefix;   // HotkeyPrefix: 0 none, 1 show, 2 hide
};

class DuiStringFormat {
 public:
  DuiStringFormat() = default;
  ~DuiStringFormat() { Release(); }
  DuiStringFormat(const DuiStringFormat&) = delete;
  DuiStringFormat& operator=(const DuiStringFormat&) = delete;
  DuiStringFormat(DuiStringFormat&& other) noexcept;
  DuiStringFormat& operator=(DuiStringFormat&& other) noexcept;

  // Makes a new owned format (releasing the one owned before); false when
  // GDI+ refuses, leaving no format.
  bool Create(const StringFormatArgs& args = {});
  // Deletes the format when owned; afterwards there is none.
  void Release();
  // Points at a format someone else owns (releasing an owned one first).
  void Borrow(Gdiplus::StringFormat* format);
  // Hands the format over to the caller; the wrapper keeps pointing at it
  // without owning it. Null when there is no owned format.
  std::unique_ptr<Gdiplus::StringFormat> Detach();

  // Getters and setters (each returns the current value; 0 without a format).
  int Alignment(std::optional<int> value = {});
  int LineAlignment(std::optional<int> value = {});
  int Trimming(std::optional<int> value = {});
  int HotkeyPrefix(std::optional<int> value = {});
  int Flags(std::optional<int> value = {});
  Gdiplus::StringFormat* Handle() const { return format_; }
  bool Owns() const { return owns_; }

 private:
  Gdiplus::StringFormat* format_ = nullptr;  // owned when owns_
  bool owns_ = false;
};

// A new format made through DuiStringFormat, owned by the caller (null
// when GDI+ refuses).
std::unique_ptr<Gdiplus::StringFormat> MakeStringFormat(const StringFormatArgs& args);

}  // namespace vb
