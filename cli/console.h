// Console output for vellbrook-cli.
//
// Messages are UTF-8 inside the program. On a real console they are written
// as UTF-16 (WriteConsoleW), so Chinese text shows whatever the console's
// code page; when the stream is redirected to a pipe or a file the UTF-8
// bytes are written unchanged.
#pragma once

#include <string_view>

namespace vb::cli {

enum class Stream { Out, Err };

void Write(Stream stream, std::string_view utf8);
inline void WriteLine(Stream stream, std::string_view utf8) {
  Write(stream, utf8);
  Write(stream, "\n");
}

}  // namespace vb::cli
