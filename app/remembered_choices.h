// RememberedChoices: what the window program keeps from one start to the
// next: the folder of the last export, the data kind, the data number, the
// skin colour, the window's place and the number of connections chosen in
// the settings menu.
//
// They live in one small JSON file, "%APPDATA%\Vellbrook\choices.json"
// (APPDATA as the environment names it, else the user's roaming
// application-data folder). The main window reads them once at start-up
// to preset its selectors and the folder picker, and writes them whole
// whenever one of them changes; the file is replaced atomically
// (base/file_io.h), so a crash never leaves half a file behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "collect/settings.h"

namespace vb {

// The top-left corner of the main window.
struct WindowPosition {
  int left = 0, top = 0;  // screen pixels

  bool operator==(const WindowPosition&) const = default;
};

struct RememberedChoices {
  std::string exportFolder;  // UTF-8; empty: none remembered (the program's folder is used)
  int kind = 1;              // CollectionKind, 1 to 4
  int dataNumber = 1;        // DataNumber, 1 to 20
  uint32_t skinColour = 0x808080;               // COLORREF; the file writes it "#RRGGBB"
  std::optional<WindowPosition> windowPosition;  // none: the window opens at (50, 50)
  int connections = 0;  // pages fetched at once, 1 to 8; 0: none chosen (the setting applies)

  bool operator==(const RememberedChoices&) const = default;
};

// The largest file that is read; anything bigger is not ours.
inline constexpr size_t kChoicesFileLimit = 64 * 1024;

// "<APPDATA>\Vellbrook\choices.json" (UTF-8); empty when no application-data
// folder is known.
std::string RememberedChoicesFile();

// The choices stored in `path`.
//
// Reading never fails: a missing, unreadable, oversized or corrupt file
// gives the defaults, a value of the wrong type or out of range gives that
// value's default, and a remembered folder that no longer exists is
// forgotten. Nothing is shown to the user either way.
RememberedChoices LoadRememberedChoices(const std::string& path);

// The file's text for a set of choices (values out of range are written as
// their defaults).
std::string ChoicesFileText(const RememberedChoices& choices);

// Writes the choices into `path`, creating its folder when missing; false
// when the file could not be written (the old one is then unchanged).
bool SaveRememberedChoices(const std::string& path, const RememberedChoices& choices);

}  // namespace vb
