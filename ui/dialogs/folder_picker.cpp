#include "ui/dialogs/folder_picker.h"

#include <shlobj.h>
#include <shellapi.h>
#include <shobjidl.h>

#include "base/file_io.h"
#include "base/text.h"
#include "ui/gdi_handles.h"

namespace vb {
namespace {

// COM for the call, when the thread has none yet.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    // S_FALSE, from a thread already in such an apartment, also succeeds and must be balanced;
    // RPC_E_CHANGED_MODE fails and leaves nothing to undo.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

struct CloseTaskMem {
  bool operator()(void* block) const {
    CoTaskMemFree(block);
    return true;
  }
};
template <class T>
using TaskMem = Unique<T*, CloseTaskMem>;

// The modern dialog's answer; nullopt when it could not be created.
std::optional<std::string> PickWithFileDialog(const FolderPickerArgs& args) {
  IFileOpenDialog* raw = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&raw))) || !raw) {
    return std::nullopt;
  }
  ComRef<IFileOpenDialog> dialog(raw);
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  if (FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR |
                                FOS_PATHMUSTEXIST))) {
    return std::nullopt;
  }
  dialog->SetTitle(ToWide(args.title).c_str());
  if (!args.startFolder.empty() && FolderExists(args.startFolder)) {
    IShellItem* start = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(ToWide(args.startFolder).c_str(), nullptr, IID_PPV_ARGS(&start))) &&
        start) {
      ComRef<IShellItem> folder(start);
      dialog->SetFolder(folder.get());
    }
  }
  if (!args.name.empty()) dialog->SetFileName(ToWide(args.name).c_str());
  // Anything but S_OK is no choice: cancelled, or closed with the owner.
  if (dialog->Show(args.owner) != S_OK) return std::string();
  IShellItem* chosen = nullptr;
  if (FAILED(dialog->GetResult(&chosen)) || !chosen) return std::string();
  ComRef<IShellItem> item(chosen);
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::string();
  TaskMem<wchar_t> owned(path);
  return ToAnsi(owned.get());
}

struct ClassicStart {
  std::wstring title;
  std::wstring folder;
  std::wstring name;  // the edit box's text at the start
};

// The edit box of the classic browser (BIF_EDITBOX).
constexpr int kClassicEditBoxId = 0x3744;

int CALLBACK ClassicCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    const auto* start = reinterpret_cast<const ClassicStart*>(data);
    SetWindowTextW(dialog, start->title.c_str());
    // TRUE marks the parameter as a path string; FALSE would mean an item ID list.
    if (!start->folder.empty()) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->folder.c_str()));
    // After the selection, which puts the folder's short name there.
    if (!start->name.empty()) SetDlgItemTextW(dialog, kClassicEditBoxId, start->name.c_str());
  }
  return 0;
}

std::string PickWithFolderBrowser(const FolderPickerArgs& args) {
  ClassicStart start{.title = ToWide(args.title), .name = ToWide(args.name)};
  if (!args.startFolder.empty() && FolderExists(args.startFolder)) start.folder = ToWide(args.startFolder);
  BROWSEINFOW info{};
  info.hwndOwner = args.owner;
  // This text stands above the tree; the window's caption is set by the callback.
  info.lpszTitle = start.title.c_str();
  info.ulFlags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  info.lpfn = ClassicCallback;
  // The callback reads start through this pointer, which stays valid because the browser call
  // blocks until the dialog closes.
  info.lParam = reinterpret_cast<LPARAM>(&start);
  TaskMem<ITEMIDLIST> chosen(SHBrowseForFolderW(&info));
  if (!chosen) return {};
  // Room for 1040 characters, terminator included; a path that does not fit gives an empty answer.
  wchar_t path[MAX_PATH * 4] = {};
  if (!SHGetPathFromIDListEx(chosen.get(), path, static_cast<DWORD>(std::size(path)), GPFIDL_DEFAULT)) return {};
  return ToAnsi(path);
}

}  // namespace

std::string PickFolder(const FolderPickerArgs& args) {
  // Outlives the interfaces and task memory used by both pickers, which are released before those
  // calls return.
  ComScope com;
  if (std::optional<std::string> picked = PickWithFileDialog(args)) return *picked;
  return PickWithFolderBrowser(args);
}

bool OpenFolderWindow(const std::string& folder) {
  if (folder.empty() || !FolderExists(folder)) return false;
  ComScope com;
  const std::wstring path = ToWide(folder);
  // The folder is the item the shell opens with its own handler for
  // folders; nothing is parsed as a command line.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // SEE_MASK_NOASYNC makes the shell finish with path and COM before they go out of scope;
  // SEE_MASK_FLAG_NO_UI leaves the return value as the sign of failure.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

bool OpenTextFileWindow(const std::string& file) {
  if (file.empty()) return false;
  const std::wstring path = ToWide(file);
  if (const size_t slash = path.find_last_of(L"\\/"); slash != std::wstring::npos && slash > 0) {
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
  }
  // Made empty when missing; an existing file is left as it is.
  FileHandle made(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!made) return false;
  made.reset();
  ComScope com;
  // The file is the item the shell opens, as a ".txt" file: a ".log" may
  // have no handler of its own.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_CLASSNAME;
  info.lpVerb = L"open";
  info.lpFile = path.c_str();
  info.lpClass = L".txt";
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

}  // namespace vb
