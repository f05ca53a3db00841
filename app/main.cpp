// Entry point of the window program (app/program.h).
#include <windows.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "base/text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.push_back(vb::ToAnsi(__wargv[i]));
  return vb::ProgramStart(args);
}
