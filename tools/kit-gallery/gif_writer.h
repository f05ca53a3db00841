// A small GIF89a writer for the gallery's animated pictures and the tests
// of the picture control: frames of palette indexes, each with its own
// delay, looping for ever. The pixel data is LZW coded with a clear code
// before every pixel, so the code size never grows: larger than a real
// encoder's output, but simple and valid for any decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vb::gallery {

struct GifFrame {
  std::vector<uint8_t> pixels;  // width * height palette indexes, rows top-down
  int delay = 10;               // hundredths of a second
};

struct GifPicture {
  int width = 0, height = 0;        // pixels
  std::vector<uint32_t> palette;    // 0xRRGGBB, 2 to 256 entries
  int transparentIndex = -1;        // palette index drawn transparent, -1 none
  std::vector<GifFrame> frames;
};

// The GIF file bytes.
std::string EncodeGif(const GifPicture& picture);

}  // namespace vb::gallery
