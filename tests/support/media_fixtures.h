#pragma once

#include <string>

// The first bytes of small media files of each type the notification platform accepts: enough for its content
// check, written by hand here rather than taken from anywhere.
namespace media_fixtures {

inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

inline std::string png() {
  return bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
                0,    0,   1,   0,   0,    0,    1,    8,    6, 0, 0, 0,  0x1F, 0x15, 0xC4, 0x89});
}
inline std::string jpeg() {
  return bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1});
}
inline std::string gif() { return "GIF89a" + bytes({1, 0, 1, 0, 0x80, 0, 0}); }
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
