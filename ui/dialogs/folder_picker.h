// The folder picker of the export: the platform's modern folder dialog
// (IFileOpenDialog with FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM), owned by a
// window, with a title and a folder it opens at. Users know it from every
// other program: an address bar, recent and favourite folders, a box to
// type or paste a path into, and folders of any name. When that dialog
// cannot be created, the classic folder browser (SHBrowseForFolderW with
// an edit box and the new dialog style) stands in.
#pragma once

#include <windows.h>

#include <string>

namespace vb {

struct FolderPickerArgs {
  HWND owner = nullptr;     // not owned; disabled while the picker is open
  std::string title;        // UTF-8 caption of the dialog
  std::string startFolder;  // UTF-8; where it opens (ignored when it does not exist)
  std::string name;         // UTF-8; put into the name box at the start (a folder's path); empty: none
};

// The answer is the chosen folder's file-system path (UTF-8), or an empty
// text when the user cancelled or chose an item without such a path. The
// picker runs its own modal loop on the calling thread, so the window's
// other messages go on being dispatched while it is open; COM is started
// on the thread for the call when nobody has started it yet.
std::string PickFolder(const FolderPickerArgs& args);

// Opens an existing folder (UTF-8 path) in a shell window; false when the
// folder does not exist or the shell could not open it.
//
// OpenFolderWindow shows a folder in the shell's own window (Explorer),
// handing the path to the shell as the item to open, never as part of a
// command line; OpenTextFileWindow does the same for a text file, with the
// shell's handler for text whatever the file's extension (the file, and
// its folder, are made empty when missing).
bool OpenFolderWindow(const std::string& folder);
// Opens a text file (UTF-8 path) with the shell's handler for text; false
// when it cannot be made or the shell could not open it.
bool OpenTextFileWindow(const std::string& file);

}  // namespace vb
