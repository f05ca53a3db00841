/*
 * Wraps one GDI+ string format behind a pointer and an ownership flag. Create builds a format and
 * owns it, Borrow points at another owner's, and Detach gives ownership away while still pointing
 * at the object. Release deletes only what is owned, and Create, Borrow, move assignment and the
 * destructor go through it. The property methods set first when given a value, then read the
 * result back from GDI+.
 */
#include "ui/controls/string_format.h"

#include <utility>

namespace vb {

DuiStringFormat::DuiStringFormat(DuiStringFormat&& other) noexcept
    : format_(std::exchange(other.format_, nullptr)), owns_(std::exchange(other.owns_, false)) {}

DuiStringFormat& DuiStringFormat::operator=(DuiStringFormat&& other) noexcept {
  if (this != &other) {
    Release();
    format_ = std::exchange(other.format_, nullptr);
    owns_ = std::exchange(other.owns_, false);
  }
  return *this;
}

bool DuiStringFormat::Create(const StringFormatArgs& a) {
  // Runs before the new format is made, so a failed Create leaves the wrapper empty instead of
  // keeping the old format.
  Release();
  // GDI+ objects come from GDI+'s own allocator, which answers null rather
  // than throwing.
  auto* made = new Gdiplus::StringFormat(a.flags, a.language);
  if (!made || made->GetLastStatus() != Gdiplus::Ok) {
    delete made;
    return false;
  }
  format_ = made;
  owns_ = true;
  // The format must be stored by now, because the setters do nothing without one. The test is for
  // presence, not value: an alignment of 0 is still applied, while an absent one keeps GDI+'s
  // default.
  if (a.alignment) Alignment(a.alignment);
  if (a.lineAlignment) LineAlignment(a.lineAlignment);
  if (a.trimming) Trimming(a.trimming);
  if (a.hotkeyPrefix) HotkeyPrefix(a.hotkeyPrefix);
  return true;
}

void DuiStringFormat::Release() {
  if (owns_) delete format_;
  format_ = nullptr;
  owns_ = false;
}

void DuiStringFormat::Borrow(Gdiplus::StringFormat* format) {
  // Also clears owns_, which marks the new pointer as borrowed. The argument must not be the
  // format owned here, since that one is deleted first.
  Release();
  format_ = format;
}

std::unique_ptr<Gdiplus::StringFormat> DuiStringFormat::Detach() {
  if (!owns_) return nullptr;
  owns_ = false;
  return std::unique_ptr<Gdiplus::StringFormat>(format_);
}

int DuiStringFormat::Alignment(std::optional<int> v) {
  if (!format_) return 0;
  if (v) format_->SetAlignment(Gdiplus::StringAlignment(*v));
  return int(format_->GetAlignment());
}

int DuiStringFormat::LineAlignment(std::optional<int> v) {
  if (!format_) return 0;
  if (v) format_->SetLineAlignment(Gdiplus::StringAlignment(*v));
  return int(format_->GetLineAlignment());
}

int DuiStringFormat::Trimming(std::optional<int> v) {
  if (!format_) return 0;
  if (v) format_->SetTrimming(Gdiplus::StringTrimming(*v));
  return int(format_->GetTrimming());
}

int DuiStringFormat::HotkeyPrefix(std::optional<int> v) {
  if (!format_) return 0;
  if (v) format_->SetHotkeyPrefix(Gdiplus::HotkeyPrefix(*v));
  return int(format_->GetHotkeyPrefix());
}

int DuiStringFormat::Flags(std::optional<int> v) {
  if (!format_) return 0;
  if (v) format_->SetFormatFlags(*v);
  return int(format_->GetFormatFlags());
}

std::unique_ptr<Gdiplus::StringFormat> MakeStringFormat(const StringFormatArgs& args) {
  DuiStringFormat format;
  if (!format.Create(args)) return nullptr;
  // Detach clears owns_, so the local wrapper's destructor leaves the returned format alive.
  return format.Detach();
}

}  // namespace vb
