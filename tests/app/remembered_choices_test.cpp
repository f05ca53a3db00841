// The remembered-choices file: a round trip through the real file, the
// fall-back for every kind of bad file, and the atomic replacement.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/remembered_choices.h"
#include "base/text.h"
#include "tests/app/app_test_support.h"
#include "tests/collect/test_folder.h"
#include "tests/ui/ui_test_support.h"

namespace vb {
namespace {

using test::FileExists;
using test::MenuItemIndex;
using test::ReadFileBytes;
using test::TestFolder;
using test::WriteFileBytes;

// The files of a folder (names only).
std::vector<std::string> FilesIn(const std::string& folder) {
  // A missing folder gives the same empty list as one without entries, so callers compare against
  // the exact names they expect rather than test for emptiness.
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(ToWide(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already delivered the first entry, so the body must run before
  // FindNextFileW is asked for another; a plain while loop would lose that entry.
  do {
    const std::string name = ToAnsi(found.cFileName);
    // The wildcard also matches the two directory links, which would spoil an exact comparison
    // such as {"choices.json"}. Subfolders do stay in the list.
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// A JSON text for a folder path (backslashes escaped).
std::string JsonString(const std::string& text) {
  // The result includes its own quotes, so it can be pasted straight after a colon: C:\a becomes
  // "C:\\a". Control characters are not escaped, which is enough for paths but not for arbitrary
  // text. UTF-8 bytes pass through unchanged, since no byte of a multi-byte character equals a
  // backslash or a quote.
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

TEST(RememberedChoices, RoundTripThroughTheFileCreatesItsFolder) {
  TestFolder root;
  const std::string exportFolder = root.File("通达信 T0002");
  // The export folder has to exist on disk, because loading drops a remembered folder that is gone
  // and the round trip would then compare unequal. Its name mixes Chinese text and a space to take
  // the path through both the JSON text and the wide-character calls.
  ASSERT_TRUE(CreateDirectoryW(ToWide(exportFolder).c_str(), nullptr));
  // The parent folder is deliberately not created here: the save below succeeds only if it makes
  // the folder itself.
  const std::string path = root.File("Vellbrook") + "\\choices.json";

  // This value sets the optional members too, with a negative left edge as on a screen to the left
  // of the primary one, so that a sign lost on the way would show.
  const RememberedChoices saved{.exportFolder = exportFolder, .kind = 4, .dataNumber = 12, .skinColour = RGB(0x20, 0x40, 0x9A),
                                .windowPosition = WindowPosition{.left = -12, .top = 300}, .connections = 4};
  ASSERT_TRUE(SaveRememberedChoices(path, saved));
  EXPECT_EQ(LoadRememberedChoices(path), saved);

  // Saving again replaces the file whole and leaves no temporary file.
  const RememberedChoices changed{.exportFolder = exportFolder, .kind = 2, .dataNumber = 1};
  // The second value leaves out skin, position and connections. Had the save merged with the old
  // file instead of replacing it, the earlier 4 connections would come back in the load below.
  ASSERT_TRUE(SaveRememberedChoices(path, changed));
  EXPECT_EQ(LoadRememberedChoices(path), changed);
  // Comparing bytes as well as the loaded value catches leftovers of the longer first text, which
  // a lenient reader might pass over.
  EXPECT_EQ(ReadFileBytes(path), ChoicesFileText(changed));
  EXPECT_EQ(FilesIn(root.File("Vellbrook")), std::vector<std::string>{"choices.json"});
}

TEST(RememberedChoices, ValuesOutOfRangeAreWrittenAsTheirDefaults) {
  TestFolder root;
  const std::string path = root.File("choices.json");
  // The save reports success although both numbers are unusable: 9 is above the largest kind and
  // -3 is below the smallest data number. The correction happens silently instead of failing the
  // write.
  ASSERT_TRUE(SaveRememberedChoices(path, {.exportFolder = "", .kind = 9, .dataNumber = -3}));
  EXPECT_EQ(LoadRememberedChoices(path), RememberedChoices{});
}

TEST(RememberedChoices, BadFilesGiveTheDefaults) {
  TestFolder root;
  const std::string folder = root.File("exports");
  ASSERT_TRUE(CreateDirectoryW(ToWide(folder).c_str(), nullptr));
  const std::string aFile = root.File("plain.txt");
  WriteFileBytes(aFile, "x");
  // This text is the base for several checks: loaded as it is, cut by its last 5 characters, and
  // later behind a lock. Because it loads properly in the first case, defaults in the other two
  // can only come from the damage or the lock.
  const std::string good = "{\"exportFolder\": " + JsonString(folder) + ", \"kind\": 3, \"dataNumber\": 7}";

  // The content is a std::string so that it can hold a NUL byte, given with an explicit length; a
  // char pointer would end at that byte.
  struct Case {
    const char* what;
    std::string content;  // file text
    RememberedChoices expected;
  };
  const RememberedChoices defaults;
  // Two levels of fall-back are told apart. Text that is not a whole JSON object gives the
  // defaults throughout, while a bad member in a good object loses just itself. The limits show in
  // pairs: kind 4 is kept and 5 dropped, data number 20 is kept and 21 dropped. The huge numbers
  // guard the range check: cut to 32 bits, 4294967298 would become 2 and -4294967295 would become
  // 1, both valid, so the check must come before any narrowing.
  const std::vector<Case> cases = {
      {"a good file", good, {.exportFolder = folder, .kind = 3, .dataNumber = 7}},
      {"an empty file", "", defaults},
      {"not JSON", "kind=3\ndataNumber=7\n", defaults},
      {"cut short", good.substr(0, good.size() - 5), defaults},
      {"binary bytes", std::string("\x00\xff\xfe{\"kind\":3}", 14), defaults},
      {"an array", "[3, 7]", defaults},
      {"a bare number", "3", defaults},
      {"texts for numbers", "{\"kind\": \"3\", \"dataNumber\": \"7\"}", defaults},
      {"fractions", "{\"kind\": 2.5, \"dataNumber\": 7.0}", defaults},
      {"out of range", "{\"kind\": 5, \"dataNumber\": 21}", defaults},
      {"below range", "{\"kind\": 0, \"dataNumber\": 0}", defaults},
      {"huge numbers", "{\"kind\": 4294967298, \"dataNumber\": -4294967295}", defaults},
      {"a folder of the wrong type", "{\"exportFolder\": 12, \"kind\": 2}", {.kind = 2}},
      {"a vanished folder", "{\"exportFolder\": " + JsonString(root.File("gone")) + ", \"kind\": 4}", {.kind = 4}},
      {"a file for a folder", "{\"exportFolder\": " + JsonString(aFile) + ", \"dataNumber\": 2}", {.dataNumber = 2}},
      {"an empty folder text", "{\"exportFolder\": \"\", \"kind\": 2, \"dataNumber\": 20}", {.kind = 2, .dataNumber = 20}},
      {"one bad value keeps the others", "{\"exportFolder\": " + JsonString(folder) + ", \"kind\": 3, \"dataNumber\": 99}",
       {.exportFolder = folder, .kind = 3}},
      {"connections", "{\"kind\": 2, \"connections\": 4}", {.kind = 2, .connections = 4}},
      {"connections out of range", "{\"kind\": 2, \"connections\": 9}", {.kind = 2}},
      {"connections as a text", "{\"connections\": \"2\"}", defaults},
      {"unknown members", "{\"kind\": 3, \"colour\": [1, 2], \"dataNumber\": 4}", {.kind = 3, .dataNumber = 4}},
      {"a skin and a place", "{\"skin\": \"#1a2B3c\", \"windowLeft\": 10, \"windowTop\": -20}",
       {.skinColour = RGB(0x1A, 0x2B, 0x3C), .windowPosition = WindowPosition{.left = 10, .top = -20}}},
      {"skins that are no colour", "{\"skin\": \"#12345\", \"kind\": 2}", {.kind = 2}},
      {"a skin by name", "{\"skin\": \"red\"}", defaults},
      {"a skin as a number", "{\"skin\": 8421504}", defaults},
      {"half a place", "{\"windowLeft\": 10}", defaults},
      {"a place beyond any screen", "{\"windowLeft\": 10, \"windowTop\": 1000000}", defaults},
      {"oversized", "{\"kind\": 3, \"pad\": \"" + std::string(kChoicesFileLimit, 'x') + "\"}", defaults},
  };
  for (const Case& c : cases) {
    // The cases share one path, each overwriting the text of the case before, so nothing may be
    // cached between loads.
    const std::string path = root.File("choices.json");
    WriteFileBytes(path, c.content);
    EXPECT_EQ(LoadRememberedChoices(path), c.expected) << c.what;
  }

  EXPECT_EQ(LoadRememberedChoices(root.File("missing.json")), defaults) << "a missing file";
  // Here the path names something that exists but cannot be read as a file, which is a different
  // failure from the missing name above.
  EXPECT_EQ(LoadRememberedChoices(folder), defaults) << "a folder in the file's place";
  EXPECT_EQ(LoadRememberedChoices(""), defaults) << "no path";

  // A file another program holds open without sharing cannot be read.
  const std::string locked = root.File("locked.json");
  WriteFileBytes(locked, good);
  HANDLE holder = CreateFileW(ToWide(locked).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The share mode 0 above makes further opens fail with a sharing violation. Without this check a
  // failed open would leave the file readable, and the test would blame the loader.
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(LoadRememberedChoices(locked), defaults) << "an unreadable file";
  // The handle is released before the end of the test, since an open file without delete sharing
  // would keep the test folder from being removed.
  CloseHandle(holder);
}

TEST(RememberedChoices, AFailedSaveLeavesTheOldFile) {
  TestFolder root;
  const std::string path = root.File("choices.json");
  ASSERT_TRUE(SaveRememberedChoices(path, {.kind = 3}));
  // The bytes are taken before the failing save, so the comparison afterwards covers the file's
  // exact text and not just its meaning.
  const std::string before = ReadFileBytes(path);

  // The old file is held open by another program without delete sharing:
  // the new content cannot be moved over it.
  HANDLE holder = CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // Read sharing still lets others look at the file, so what fails is the replacement and not a
  // mere look at the old content.
  EXPECT_FALSE(SaveRememberedChoices(path, {.kind = 4}));
  CloseHandle(holder);
  EXPECT_EQ(ReadFileBytes(path), before);
  // A failed save must also clear away whatever it wrote beside the target, or each failure would
  // leave a stray file in the user's folder.
  EXPECT_EQ(FilesIn(root.path()), std::vector<std::string>{"choices.json"});

  // A folder that cannot be made (a file stands in its way).
  WriteFileBytes(root.File("blocked"), "x");
  EXPECT_FALSE(SaveRememberedChoices(root.File("blocked") + "\\choices.json", {.kind = 2}));
  // An empty path is refused with false, the counterpart of loading from an empty path, which
  // gives the defaults.
  EXPECT_FALSE(SaveRememberedChoices("", {.kind = 2}));
}

TEST(RememberedChoices, TheFileLivesUnderAppData) {
  TestFolder root;
  wchar_t old[MAX_PATH * 2] = {};
  // The environment belongs to the whole process, so the old value is kept for the tests that run
  // after this one. A result of 0 means there was nothing to read, and the variable is then
  // removed again instead of being set to an empty text.
  const DWORD had = GetEnvironmentVariableW(L"APPDATA", old, MAX_PATH * 2);
  // The value ends in a backslash on purpose: the expected path below has a single separator at
  // that place, so the two must not be doubled.
  SetEnvironmentVariableW(L"APPDATA", ToWide(root.path() + "\\").c_str());
  // This is an EXPECT and not an ASSERT because an early return would skip restoring the variable.
  EXPECT_EQ(RememberedChoicesFile(), root.path() + "\\Vellbrook\\choices.json");
  SetEnvironmentVariableW(L"APPDATA", had ? old : nullptr);
}

// Picks an entry of a selector as its drop-down does.
void Pick(DuiComboBox& selector, int index) {
  // The index is set before the handler runs, so a handler that reads the selector finds the new
  // entry. The handler may be unset, hence the test before the call.
  selector.CurrentIndex(index);
  if (selector.onSelectionChanged) selector.onSelectionChanged(index);
}

// The blocks below are successive sessions on one file. Each window lives in its own scope and is
// gone before the next block or the next direct save, so what a later window shows can only have
// come through the file. The order matters: several blocks rely on what an earlier one wrote.
TEST(RememberedChoices, TheMainWindowStartsWithTheChoicesOfTheLastSession) {
  TestFolder root;
  const std::string path = root.File("Vellbrook") + "\\choices.json";
  const std::string exports = root.File("导出");
  ASSERT_TRUE(CreateDirectoryW(ToWide(exports).c_str(), nullptr));
  const Settings settings;
  // The path points into the test folder, which keeps the real remembered choices of the user
  // running the tests out of play.
  const MainWindowArgs args{.show = false, .quitOnDestroy = false, .choicesFile = path};

  std::string programFolder;
  {
    // No file yet: the defaults. Each change the user makes is kept.
    MainWindow w(settings);
    ASSERT_TRUE(w.Create(args));
    EXPECT_EQ(w.SelectedKind(), 1);
    // Kept outside the scope because a later session, whose remembered folder has been removed,
    // must come back to this same folder.
    programFolder = w.ExportStartFolder();
    Pick(w.kindSelector, 2);
    Pick(w.dataNumberSelector, 3);
    ASSERT_EQ(w.SelectedKind(), 2);
    ASSERT_EQ(w.SelectedDataNumber(), 3);
    EXPECT_EQ(LoadRememberedChoices(path), (RememberedChoices{.kind = 2, .dataNumber = 3}))
        << "no folder is kept before an export was written";
  }
  ASSERT_TRUE(SaveRememberedChoices(path, {.exportFolder = exports, .kind = 4, .dataNumber = 7}));
  {
    MainWindow w(settings);
    ASSERT_TRUE(w.Create(args));
    EXPECT_EQ(w.SelectedKind(), 4);
    EXPECT_EQ(w.SelectedDataNumber(), 7);
    EXPECT_FALSE(w.dataNumberSelector.disabled) << "kind 4 takes a data number";
    EXPECT_EQ(w.ExportStartFolder(), exports);
    FolderPickerArgs picked;
    w.pickFolder = [&](const FolderPickerArgs& picker) {
      picked = picker;
      return std::string();
    };
    // The replaced picker returns an empty text, as a cancelled dialog would, and that is passed
    // on as the result. It also records its arguments, so no real dialog opens.
    EXPECT_EQ(w.ChooseExportFolder(), "");
    EXPECT_EQ(picked.startFolder, exports) << "the folder picker opens at the remembered folder";
    EXPECT_EQ(picked.name, exports) << "with its path in the name box";
    std::string opened;
    w.openFolder = [&](const std::string& folder) { opened = folder; };
    w.OpenExportFolder();
    EXPECT_EQ(opened, exports) << "打开导出文件夹 opens the remembered folder";
  }
  // The folder was removed meanwhile: the program's folder again, silently.
  ASSERT_TRUE(RemoveDirectoryW(ToWide(exports).c_str()));
  {
    MainWindow w(settings);
    ASSERT_TRUE(w.Create(args));
    // The kind still comes from the file although its folder is gone: just the unusable member
    // falls back.
    EXPECT_EQ(w.SelectedKind(), 4);
    EXPECT_EQ(w.ExportStartFolder(), programFolder);
    // The starting "?" tells a picker that was called with an empty name from one that was not
    // called at all.
    std::string name = "?";
    w.pickFolder = [&](const FolderPickerArgs& picker) {
      name = picker.name;
      return std::string();
    };
    w.ChooseExportFolder();
    EXPECT_EQ(name, "") << "no export folder to offer";
  }
  // A connection choice of the menu is kept and marked at the next start;
  // until one is made, the file names none.
  EXPECT_EQ(LoadRememberedChoices(path).connections, 0);
  {
    MainWindow w(settings);
    ASSERT_TRUE(w.Create(args));
    DuiPopupMenu& menu = w.trayAndClose.TrayMenu();
    const int one = MenuItemIndex(menu, kMenuConnectionTexts[0]);
    const int four = MenuItemIndex(menu, kMenuConnectionTexts[2]);
    // Item numbers start at 1 while the items vector starts at 0, hence the "- 1" below. For an
    // index of 0 the subtraction would wrap to a huge size_t, so the test has to stop here.
    ASSERT_GT(one, 0);
    ASSERT_GT(four, 0);
    EXPECT_EQ(menu.ItemState(one), kItemChecked) << "the setting, 1, is marked";
    menu.items[size_t(four - 1)].routine();
    EXPECT_EQ(menu.ItemState(one), kItemNormal);
    EXPECT_EQ(menu.ItemState(four), kItemChecked);
    // The file is read while the window is still alive: the choice is written when it is made, not
    // at the end of the session.
    EXPECT_EQ(LoadRememberedChoices(path).connections, 4);
  }
  {
    MainWindow w(settings);
    ASSERT_TRUE(w.Create(args));
    DuiPopupMenu& menu = w.trayAndClose.TrayMenu();
    EXPECT_EQ(menu.ItemState(MenuItemIndex(menu, kMenuConnectionTexts[2])), kItemChecked);
  }
  // A connections setting given at the start (option or variable) wins over
  // the remembered choice for that session and leaves it remembered; a
  // choice in the menu then applies and is remembered.
  {
    Settings given;
    given.connections = 2;
    MainWindowArgs givenArgs = args;
    // The flag, not the number, decides which side wins: the last session with a connections
    // setting uses the same 2 without the flag and gets the remembered choice.
    givenArgs.connectionsGiven = true;
    MainWindow w(given);
    ASSERT_TRUE(w.Create(givenArgs));
    DuiPopupMenu& menu = w.trayAndClose.TrayMenu();
    const int one = MenuItemIndex(menu, kMenuConnectionTexts[0]);
    const int two = MenuItemIndex(menu, kMenuConnectionTexts[1]);
    const int four = MenuItemIndex(menu, kMenuConnectionTexts[2]);
    EXPECT_EQ(menu.ItemState(two), kItemChecked) << "the given 2, not the remembered 4";
    EXPECT_EQ(menu.ItemState(four), kItemNormal);
    Pick(w.kindSelector, 3);  // another choice is written: the connections stay 4
    // Writing one changed choice writes the file whole, so the save must carry the remembered 4
    // along and not the 2 in force for this session.
    EXPECT_EQ(LoadRememberedChoices(path).connections, 4);
    menu.items[size_t(one - 1)].routine();
    EXPECT_EQ(menu.ItemState(one), kItemChecked);
    EXPECT_EQ(LoadRememberedChoices(path).connections, 1);
  }
  {
    Settings given;
    given.connections = 2;
    MainWindow w(given);  // not given this time: the remembered choice
    ASSERT_TRUE(w.Create(args));
    DuiPopupMenu& menu = w.trayAndClose.TrayMenu();
    EXPECT_EQ(menu.ItemState(MenuItemIndex(menu, kMenuConnectionTexts[0])), kItemChecked);
  }
  // The skin and the place of the last session; a place off every screen
  // comes back onto the work area whole.
  ASSERT_TRUE(SaveRememberedChoices(path, {.skinColour = RGB(0x20, 0x30, 0x40),
                                           .windowPosition = WindowPosition{.left = 120, .top = 90}}));
  {
    MainWindow w(settings);
    ASSERT_TRUE(w.Create(args));
    EXPECT_EQ(w.host.skinColour, uint32_t(RGB(0x20, 0x30, 0x40)));
    RECT r{};
    GetWindowRect(w.Window(), &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
  }
  // Left lies far beyond the left edge and top far below the bottom, so the two axes are corrected
  // separately: the window's left edge meets the area's left, and its bottom edge, not its top,
  // meets the area's bottom.
  ASSERT_TRUE(SaveRememberedChoices(path, {.windowPosition = WindowPosition{.left = -5000, .top = 9000}}));
  {
    MainWindow w(settings);
    ASSERT_TRUE(w.Create(args));
    RECT r{}, area{};
    GetWindowRect(w.Window(), &r);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(r.left, area.left);
    EXPECT_EQ(r.bottom, area.bottom);
    // A moved window is kept where it was left.
    SetWindowPos(w.Window(), nullptr, area.left + 33, area.top + 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    // Destroy is called explicitly because the position is read back from the file while w is
    // still in scope.
    w.Destroy();
    const RememberedChoices kept = LoadRememberedChoices(path);
    // The optional is dereferenced next, so an absent position must end the test here.
    ASSERT_TRUE(kept.windowPosition.has_value());
    EXPECT_EQ(*kept.windowPosition, (WindowPosition{.left = area.left + 33, .top = area.top + 44}));
  }
  // A corrupt file starts the window with the defaults.
  test::WriteFileBytes(path, "{\"kind\": 4, ");
  {
    MainWindow w(settings);
    ASSERT_TRUE(w.Create(args));
    // The broken text does contain a readable kind 4, yet the window shows 1: nothing is salvaged
    // from an object that was cut short. With kind 1 the data number selector is disabled, unlike
    // with kind 4 above.
    EXPECT_EQ(w.SelectedKind(), 1);
    EXPECT_TRUE(w.dataNumberSelector.disabled);
  }
}

}  // namespace
}  // namespace vb
