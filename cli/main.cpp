// vellbrook-cli: the console twin of the window program.
#include <windows.h>

#include <string>
#include <vector>

#include "app/app_version.h"
#include "base/text.h"
#include "cli/console.h"

namespace {

using vb::cli::Stream;

constexpr char kUsage[] =
    "Usage:\n"
    "  vellbrook-cli --help      show this text\n"
    "  vellbrook-cli --version   show the program version\n";

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(vb::ToAnsi(argv[i]));

  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")) {
    vb::cli::Write(Stream::Out, kUsage);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    vb::cli::WriteLine(Stream::Out, std::string("vellbrook-cli ") + vb::ProgramVersion());
    return 0;
  }
  vb::cli::Write(Stream::Err, kUsage);
  return 2;
}
