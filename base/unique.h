// Unique<T, Close>: the one owner of a handle that must be closed exactly
// once (kernel and file handles, WinHTTP handles, GDI objects, icons, COM
// references, global memory blocks).
//
// No Windows header is included here (web/ must include winsock2.h before
// windows.h), so the kernel closers are defined in unique.cpp.
#pragma once

#include <cstddef>
#include <utility>

namespace vb {

// Saves the thread's last-error code and sets it back when it goes.
class KeepLastError {
 public:
  KeepLastError();
  ~KeepLastError();

 private:
  unsigned long code_ = 0;  // GetLastError at construction
};

// `T` is the handle type as the API gives it (HANDLE, HRGN, IStream*...).
// `Close` is a stateless type whose call closes one valid handle and says
// whether that worked; it may declare `static T Invalid()` when the API
// marks "no handle" with another value than null (CreateFileW's
// INVALID_HANDLE_VALUE); null never counts as a handle either way. The
// names follow std::unique_ptr (get, reset, release), so the owner reads
// the same wherever it stands; `close` is there for the few callers that
// must know whether closing succeeded (a file's last data reaching disk).
// The kernel's handles are below; the WinHTTP handle is in
// web/http_client.h; the GDI, icon, COM and memory-block owners are in
// ui/gdi_handles.h.
//
// Like reset in the Windows helper libraries, reset and the destructor
// keep the thread's last-error code: a handle closed on the way out of a
// failed call leaves GetLastError telling that call's failure.
template <class T, class Close>
class Unique {
 public:
  Unique() = default;
  Unique(std::nullptr_t) {}  // "no handle", as a return value
  explicit Unique(T handle) : handle_(handle) {}
  ~Unique() { reset(); }
  Unique(Unique&& other) noexcept : handle_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  T get() const { return handle_; }
  explicit operator bool() const { return IsHandle(handle_); }
  bool operator==(std::nullptr_t) const { return !IsHandle(handle_); }
  // For COM references and other pointers to objects.
  T operator->() const { return handle_; }

  // Gives the handle up without closing it.
  T release() { return std::exchange(handle_, Invalid()); }
  // Closes the handle held (if any) and takes `handle`; the last-error
  // code stays what it was.
  void reset(T handle = Invalid()) {
    const T old = std::exchange(handle_, handle);
    if (!IsHandle(old)) return;
    const KeepLastError kept;
    Close{}(old);
  }
  // Closes the handle now; false when closing it failed. True when there
  // was none.
  bool close() {
    const T old = release();
    return !IsHandle(old) || static_cast<bool>(Close{}(old));
  }

 private:
  static T Invalid() {
    if constexpr (requires { Close::Invalid(); }) {
      return Close::Invalid();
    } else {
      return T{};
    }
  }
  static bool IsHandle(T handle) { return handle != T{} && handle != Invalid(); }

  T handle_ = Invalid();  // owned
};

// A kernel handle (event, thread, process; a HANDLE): null when none.
struct CloseKernelHandle {
  bool operator()(void* handle) const;  // CloseHandle
};
using UniqueKernelHandle = Unique<void*, CloseKernelHandle>;

// A file opened by CreateFileW: INVALID_HANDLE_VALUE when none.
struct CloseFileHandle : CloseKernelHandle {
  static void* Invalid();  // INVALID_HANDLE_VALUE
};
using FileHandle = Unique<void*, CloseFileHandle>;

}  // namespace vb
