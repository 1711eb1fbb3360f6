#include "platform/drawing/font_fingerprint.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"

namespace platform::drawing {
namespace {

// Fonts run to a few MB; a larger file is not one we draw with and gets no hash.
constexpr std::uint64_t kFontFileCap = 64ull << 20;

}  // namespace

// FNV-1a over 64-bit words in four lanes, then the tail bytes and the length: a change detector for files
// we chose ourselves, not a defence against forgeries. Each step is a bijection of the lane's state, so a
// file that differs in one word always hashes differently. The 300 font files are 150 MB: byte by byte,
// read whole, they took 1.5 s of every verify (zeroing and faulting in fresh buffers, then one multiply a
// byte); read through one 1 MB buffer in four lanes of words, 0.1 s.
std::string fontFileHash(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "unreadable";
  constexpr std::uint64_t kPrime = 0x100000001b3ull;
  constexpr std::size_t kChunk = 1u << 20;  // a multiple of the 32 bytes the lanes take at a time
  std::uint64_t lanes[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9ce484222325cbf2ull,
                            0x2325cbf29ce48422ull};
  thread_local std::vector<char> buffer(kChunk);
  std::uint64_t size = 0;
  std::size_t got = 0, at = 0;
  do {
    in.read(buffer.data(), kChunk);
    got = static_cast<std::size_t>(in.gcount());
    size += got;
    for (at = 0; at + 32 <= got; at += 32) {
      for (int lane = 0; lane < 4; ++lane) {
        std::uint64_t word;
        std::memcpy(&word, buffer.data() + at + 8 * lane, 8);
        lanes[lane] = (lanes[lane] ^ word) * kPrime;
      }
    }
  } while (got == kChunk);
  if (in.bad()) return "unreadable";
  std::uint64_t hash = size;
  for (std::uint64_t lane : lanes) hash = (hash ^ lane) * kPrime;
  for (; at < got; ++at) hash = (hash ^ static_cast<unsigned char>(buffer[at])) * kPrime;
  char text[40];
  std::snprintf(text, sizeof text, "fnv1a64x4:%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::map<std::string, std::string> fontFileHashes(const std::filesystem::path& bundle,
                                                  const std::vector<std::filesystem::path>& fallbackFiles) {
  std::map<std::string, std::string> fonts;
  const auto folder = bundle / "Fonts";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file())
      fonts["Fonts/" + entry.path().filename().string()] = fontFileHash(entry.path());
  }
  if (auto substitutions = readWholeFile(folder / "substitutions.json", kFontFileCap)) {
    auto json = parseJson(std::string(stringView(*substitutions)));
    if (json && json->is_object() && json->contains("fontFiles") && (*json)["fontFiles"].is_array()) {
      for (const auto& file : (*json)["fontFiles"]) {
        if (file.is_string()) fonts[file.get<std::string>()] = fontFileHash(folder / file.get<std::string>());
      }
    }
  }
  // A missing fallback file is "unreadable" here, not left out: the chain draws without it.
  for (const auto& file : fallbackFiles) fonts[file.string()] = fontFileHash(file);
  return fonts;
}

}  // namespace platform::drawing
