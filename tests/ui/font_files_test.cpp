#include "platform/drawing/font_files.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/markup.h"
#include "tests/support/temp_dir.h"

namespace platform::ui {
namespace {

using testing_support::TempDir;

std::set<std::string> applicationFiles(FcConfig* config) {
  std::set<std::string> files;
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      files.insert(reinterpret_cast<const char*>(file));
  }
  return files;
}

// A folder of four faces with a valid cache in a cache folder of its own, whose files are then emptied:
// a face that still comes out was read from the cache, not from its file.
class CachedFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    for (const char* name : {"a.ttf", "b.ttf", "c.ttf", "d.ttf"})
      std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder_ / name);
    FcConfig* config = newConfig();
    // Scanning writes the folder's cache into the configuration's cache folder.
    FcCache* cache = FcDirCacheRead(text(folder_), FcTrue, config);
    ASSERT_NE(cache, nullptr);
    FcDirCacheUnload(cache);
    FcConfigDestroy(config);
    for (const char* name : {"a.ttf", "b.ttf", "c.ttf", "d.ttf"})
      std::ofstream(folder_ / name, std::ios::trunc);
  }
  FcConfig* newConfig() const {
    FcConfig* config = FcConfigCreate();
    drawing::loadFontRules(config, "<fontconfig><cachedir>" + escapedMarkup((dir_ / "cache").string()) +
                                       "</cachedir></fontconfig>");
    return config;
  }
  static const FcChar8* text(const std::filesystem::path& path) {
    return reinterpret_cast<const FcChar8*>(path.c_str());
  }
  std::vector<std::filesystem::path> files(const std::string& names) const {
    std::vector<std::filesystem::path> paths;
    for (char name : names) paths.push_back(folder_ / (std::string(1, name) + ".ttf"));
    return paths;
  }

  TempDir dir_;
  std::filesystem::path folder_ = dir_ / "faces";
};

// Whichever rules an addition writes (the others rejected, the wanted accepted and the folder rejected,
// none), the configuration holds exactly the files asked for, also when a later addition asks for more of a
// folder.
TEST_F(CachedFolderTest, AddsExactlyTheFilesAskedForFromTheCache) {
  struct Case {
    const char* first;
    const char* second;
  };
  for (const Case& c : {Case{"a", ""}, Case{"abc", ""}, Case{"abcd", ""}, Case{"a", "abcd"}, Case{"abc", "d"},
                        Case{"ab", "cd"}}) {
    FcConfig* config = newConfig();
    drawing::FontFileAdder adder(config);
    adder.add(files(c.first));
    adder.add(files(c.second));
    std::set<std::string> expected;
    for (const auto& file : files(std::string(c.first) + c.second)) expected.insert(file.string());
    EXPECT_EQ(applicationFiles(config), expected) << c.first << " then " << c.second;
    FcConfigDestroy(config);
  }
}

// The faces described from the cache are the files asked for, with the coverage the chain is ordered by.
TEST_F(CachedFolderTest, DescribesTheFilesAskedForFromTheCache) {
  FcConfig* config = newConfig();
  FcFontSet* described = drawing::describeFontFiles(config, files("bd"));
  std::set<std::string> found;
  for (int i = 0; i < described->nfont; ++i) {
    FcChar8* file = nullptr;
    FcCharSet* characters = nullptr;
    ASSERT_EQ(FcPatternGetString(described->fonts[i], FC_FILE, 0, &file), FcResultMatch);
    ASSERT_EQ(FcPatternGetCharSet(described->fonts[i], FC_CHARSET, 0, &characters), FcResultMatch);
    EXPECT_TRUE(FcCharSetHasChar(characters, 0x0416));  // Ж, which DejaVu Sans draws
    found.insert(reinterpret_cast<const char*>(file));
  }
  EXPECT_EQ(found, (std::set<std::string>{(folder_ / "b.ttf").string(), (folder_ / "d.ttf").string()}));
  FcFontSetDestroy(described);
  FcConfigDestroy(config);
}

// A folder's valid cache says which files are there; a file the cache does not list (not a font fontconfig
// reads) and the files of a folder changed since its cache was made are looked up themselves.
TEST_F(CachedFolderTest, FindsTheMissingFilesOfCachedAndChangedFolders) {
  namespace fs = std::filesystem;
  const std::string a = (folder_ / "a.ttf").string(), b = (folder_ / "b.ttf").string();
  const std::string notes = (folder_ / "notes.ttf").string(), absent = (folder_ / "absent.ttf").string();
  // A file the cache does not list, in a folder whose cache stays valid (its time put back).
  const fs::file_time_type cached = fs::last_write_time(folder_);
  std::ofstream(notes) << "not a font";
  fs::last_write_time(folder_, cached);
  FcConfig* config = newConfig();
  EXPECT_EQ(drawing::missingFontFiles(config, std::vector<std::string_view>{a, notes, absent, b}),
            std::vector<std::string>{absent});
  fs::remove(b);
  EXPECT_EQ(drawing::missingFontFiles(config, std::vector<std::string_view>{absent, a, notes, b}),
            (std::vector<std::string>{absent, b}));
  FcConfigDestroy(config);
}

}  // namespace
}  // namespace platform::ui
