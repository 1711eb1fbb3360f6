#include "platform/drawing/private_font_face.h"

#include <cairo-ft.h>
#include <fontconfig/fcfreetype.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform::drawing {
namespace {

// One FreeType library for these faces. FreeType lets threads share a library when opening and closing faces
// is serialised; Cairo may drop a face on any thread (the last scaled font of it can go from any drawing).
struct FaceLibrary {
  FT_Library library = nullptr;
  std::mutex openClose;
};

FaceLibrary& faceLibrary() {
  static FaceLibrary* const made = [] {
    auto* library = new FaceLibrary;  // never freed: Cairo may close faces until the process ends
    if (FT_Init_FreeType(&library->library) != 0) library->library = nullptr;
    return library;
  }();
  return *made;
}

// A font file opened by one thread, closed once no Cairo face of it is left.
struct OpenFace {
  FT_Face face = nullptr;
  OpenFace(const OpenFace&) = delete;
  OpenFace& operator=(const OpenFace&) = delete;
  explicit OpenFace(FT_Face opened) : face(opened) {}
  ~OpenFace() {
    std::lock_guard lock(faceLibrary().openClose);
    FT_Done_Face(face);
  }
};

// The calling thread's face of a file: one per file and thread, so that Cairo keeps one subset of each file
// in a document (it groups glyphs by face) at every size, as it did with its own faces.
std::shared_ptr<OpenFace> threadFace(const std::string& file, int index) {
  thread_local std::map<std::pair<std::string, int>, std::weak_ptr<OpenFace>> opened;
  std::weak_ptr<OpenFace>& kept = opened[{file, index}];
  if (auto face = kept.lock()) return face;
  FaceLibrary& library = faceLibrary();
  if (!library.library) return nullptr;
  FT_Face face = nullptr;
  {
    std::lock_guard lock(library.openClose);
    if (FT_New_Face(library.library, file.c_str(), index, &face) != 0) return nullptr;
  }
  auto made = std::make_shared<OpenFace>(face);
  kept = made;
  return made;
}

void dropFace(void* holder) { delete static_cast<std::shared_ptr<OpenFace>*>(holder); }

}  // namespace

cairo_font_face_t* newPrivateFontFace(FcPattern* pattern) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  std::shared_ptr<OpenFace> face = threadFace(reinterpret_cast<const char*>(file), index);
  if (!face) return nullptr;
  // The pattern with the face in it: Cairo takes the face instead of opening the file, and the rest of the
  // pattern (hinting, antialiasing, variations) as it would have.
  FcPattern* withFace = FcPatternDuplicate(pattern);
  FcPatternDel(withFace, FC_FT_FACE);
  FcPatternAddFTFace(withFace, FC_FT_FACE, face->face);
  cairo_font_face_t* made = cairo_ft_font_face_create_for_pattern(withFace);
  FcPatternDestroy(withFace);
  if (cairo_font_face_status(made) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(made);
    return nullptr;
  }
  // Cairo hands back the face it already has for the same file and options; each face holds the file open.
  static const cairo_user_data_key_t holderKey{};
  if (!cairo_font_face_get_user_data(made, &holderKey)) {
    auto* holder = new std::shared_ptr<OpenFace>(std::move(face));
    if (cairo_font_face_set_user_data(made, &holderKey, holder, dropFace) != CAIRO_STATUS_SUCCESS) {
      delete holder;
      cairo_font_face_destroy(made);
      return nullptr;
    }
  }
  return made;
}

}  // namespace platform::drawing
