#include "tools/kit-gallery/gif_writer.h"

#include <algorithm>

namespace vb::gallery {
namespace {

void Put16(std::string& out, int value) {
  out += char(value & 255);
  out += char((value >> 8) & 255);
}

// Bits of a palette index: the table holds 2^(bits) entries.
int TableBits(size_t colours) {
  int bits = 1;
  while ((size_t(1) << bits) < colours && bits < 8) ++bits;
  return bits;
}

}  // namespace

std::string EncodeGif(const GifPicture& p) {
  const int bits = TableBits(p.palette.size());
  std::string out = "GIF89a";
  Put16(out, p.width);
  Put16(out, p.height);
  out += char(0x80 | (bits - 1));  // global colour table of 2^bits entries
  out += '\0';                     // background index
  out += '\0';                     // no aspect ratio
  for (int i = 0; i < (1 << bits); ++i) {
    const uint32_t rgb = size_t(i) < p.palette.size() ? p.palette[size_t(i)] : 0;
    out += char((rgb >> 16) & 255);
    out += char((rgb >> 8) & 255);
    out += char(rgb & 255);
  }
  out += std::string("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);  // loop for ever

  const int minimumCodeSize = std::max(2, bits);
  const uint32_t clear = 1u << minimumCodeSize, end = clear + 1;
  const int codeSize = minimumCodeSize + 1;
  for (const GifFrame& frame : p.frames) {
    // Graphic control: restore to the background between frames, delay,
    // transparency.
    out += std::string("\x21\xF9\x04", 3);
    out += char(0x08 | (p.transparentIndex >= 0 ? 1 : 0));
    Put16(out, frame.delay);
    out += char(p.transparentIndex >= 0 ? p.transparentIndex : 0);
    out += '\0';
    out += char(0x2C);  // image descriptor: the whole screen, no local table
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, p.width);
    Put16(out, p.height);
    out += '\0';
    out += char(minimumCodeSize);
    std::string data;
    uint32_t pending = 0;
    int count = 0;
    auto put = [&](uint32_t code) {
      pending |= code << count;
      count += codeSize;
      while (count >= 8) {
        data += char(pending & 255);
        pending >>= 8;
        count -= 8;
      }
    };
    for (int i = 0; i < p.width * p.height; ++i) {
      put(clear);
      put(size_t(i) < frame.pixels.size() ? frame.pixels[size_t(i)] : 0);
    }
    put(end);
    if (count > 0) data += char(pending & 255);
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      out += char(n);
      out.append(data, at, n);
    }
    out += '\0';  // end of the frame's data
  }
  out += char(0x3B);
  return out;
}

}  // namespace vb::gallery
