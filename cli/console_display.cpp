#include "cli/console_display.h"

#include <windows.h>

#include "cli/console.h"
#include "cli/console_cancel.h"

namespace vb::cli {
namespace {

constexpr uint64_t kProgressIntervalMs = 500;

}  // namespace

ConsoleDisplay::ConsoleDisplay(int kind, int dataNumber, std::string folder)
    : kind_(kind), dataNumber_(dataNumber), folder_(std::move(folder)) {}

void ConsoleDisplay::ShowProgress(bool visible) {
  if (!visible && !printed_) PrintProgress();  // the last state of the run
}

void ConsoleDisplay::SetPercentText(std::string_view text) {
  percentText_ = text;
  printed_ = false;
  const uint64_t now = GetTickCount64();
  // Of texts set at 0, 200 and 600 ms, the first and third are printed; the second is replaced
  // unprinted.
  if (lastPrint_ == 0 || now - lastPrint_ >= kProgressIntervalMs) PrintProgress();
}

void ConsoleDisplay::Pause(int milliseconds) {
  if (milliseconds > 0 && WaitForConsoleCancel(static_cast<DWORD>(milliseconds))) ProcessPendingMessages();
}

void ConsoleDisplay::ProcessPendingMessages() {
  if (!onCancel || !ConsoleCancelRequested()) return;
  const std::function<void()> cancel = std::move(onCancel);
  onCancel = nullptr;
  cancel();
}

void ConsoleDisplay::PrintProgress() {
  lastPrint_ = GetTickCount64();
  printed_ = true;
  WriteLine(Stream::Err, percentText_.empty() ? countText_ : countText_ + " " + percentText_);
}

}  // namespace vb::cli
