#pragma once

#include <string>

// Small media files, or the first bytes of them, of each type the notification platform accepts: enough for
// its content check (for images, everything up to the image data, which is as far as their header goes),
// written by hand here rather than taken from anywhere.
namespace media_fixtures {

inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// The signature and the header chunk of a 1×1 RGBA PNG.
inline std::string pngHeader() {
  return bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
                0,    0,   1,   0,   0,    0,    1,    8,    6, 0, 0, 0,  0x1F, 0x15, 0xC4, 0x89});
}
// A whole 1×1 RGBA PNG: header, one compressed row, end.
inline std::string png() {
  return pngHeader() + bytes({0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xDF,
                              0xC0, 0xF0, 0x1F, 0x00, 0x06, 0x80, 0x02, 0x7F, 0x10, 0x4C, 0x1B, 0xE1, 0x00,
                              0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82});
}
// A 1×1 greyscale baseline JPEG up to its scan: JFIF, frame header, scan header.
inline std::string jpeg() {
  return bytes({0xFF, 0xD8, 0xFF, 0xE0, 0,    16,   'J',  'F', 'I', 'F', 0, 1,    1, 0, 0,
                1,    0,    1,    0,    0,    0xFF, 0xC0, 0,   11,  8,   0, 1,    0, 1, 1,
                1,    0x11, 0,    0xFF, 0xDA, 0,    8,    1,   1,   0,   0, 0x3F, 0});
}
// A 1×1 GIF's header and logical screen with its two-colour table.
inline std::string gif() { return "GIF89a" + bytes({1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255}); }
inline std::string mp3() { return "ID3" + bytes({3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0}); }
inline std::string mp3Frame() { return bytes({0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0}); }
inline std::string wave() { return "RIFF" + bytes({36, 0, 0, 0}) + "WAVEfmt " + bytes({16, 0, 0, 0}); }
inline std::string aiff() { return "FORM" + bytes({0, 0, 0, 46}) + "AIFFCOMM"; }
inline std::string m4a() { return bytes({0, 0, 0, 0x18}) + "ftypM4A " + bytes({0, 0, 0, 0}) + "M4A isom"; }
inline std::string mp4() { return bytes({0, 0, 0, 0x18}) + "ftypisom" + bytes({0, 0, 2, 0}) + "isommp41"; }
inline std::string mpeg() { return bytes({0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8}); }
inline std::string m2v() { return bytes({0, 0, 1, 0xB3, 0x14, 0, 0xF0, 0x13, 0xFF, 0xFF, 0xE0, 0x18}); }
inline std::string avi() { return "RIFF" + bytes({0, 1, 0, 0}) + "AVI LIST"; }

}  // namespace media_fixtures
