// ExportHost: what the export (collect/export.h) needs from the program
// that runs it: the selectors it writes by, its questions and messages,
// the folder picker and the place to keep the path it wrote.
//
// The export runs on the program's own thread, so its host is the
// program's display itself (collect/run_display.h): the window with its
// message box and folder browser, the console twin with its --out
// folder, the tests with their recorded answers. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vb {

class ExportHost {
 public:
  virtual ~ExportHost() = default;

  // The selected collection kind (1 to 4) and data number (1 to 20).
  virtual int SelectedKind() const = 0;
  virtual int SelectedDataNumber() const = 0;

  // Shows one information message; returns when the user has closed it.
  virtual void ShowInfo(std::string_view message) = 0;
  // Asks a yes-or-no question (是/否, 否 by default); true for 是. A host
  // that cannot ask answers false.
  virtual bool Ask(std::string_view question) = 0;
  // Lets the window handle whatever input and painting is waiting, once
  // (between the blocks of a long write).
  virtual void ProcessPendingMessages() = 0;

  // Asks for the export folder; empty when the user cancels.
  virtual std::string ChooseExportFolder() = 0;
  // Keeps the full path of the last export file.
  virtual void SetExportPath(std::string_view path) = 0;
};

}  // namespace vb
