# Every dependency comes from Debian's packages (scripts/install-deps.sh); nothing is vendored or fetched.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

# ICU, SQLite and the C++ runtime, linked from Debian's static archives when COMPANION_STATIC_DEPS is on (the
# release preset). They are half of the symbol relocations the loader does before `main` of every cold
# request (libstdc++ 3.3k, ICU 2k, SQLite 1.6k), and nothing else the programs load needs them as shared
# libraries. Pango and GLib stay shared: Debian ships no static Pango.
option(COMPANION_STATIC_DEPS "Link ICU, SQLite and the C++ runtime statically into the programs" OFF)
add_library(companion_icu INTERFACE)
add_library(companion_sqlite INTERFACE)
if(COMPANION_STATIC_DEPS)
  foreach(name icui18n icuuc icudata sqlite3)
    find_library(COMPANION_${name}_ARCHIVE lib${name}.a REQUIRED)
  endforeach()
  target_include_directories(companion_icu INTERFACE ${ICU_INCLUDE_DIRS})
  target_link_libraries(companion_icu INTERFACE ${COMPANION_icui18n_ARCHIVE} ${COMPANION_icuuc_ARCHIVE}
                        ${COMPANION_icudata_ARCHIVE} ${CMAKE_DL_LIBS} Threads::Threads)
  target_include_directories(companion_sqlite INTERFACE ${SQLITE3_INCLUDE_DIRS})
  target_link_libraries(companion_sqlite INTERFACE ${COMPANION_sqlite3_ARCHIVE} ${CMAKE_DL_LIBS} Threads::Threads m)
  add_link_options(-static-libstdc++ -static-libgcc)
else()
  target_link_libraries(companion_icu INTERFACE PkgConfig::ICU)
  target_link_libraries(companion_sqlite INTERFACE PkgConfig::SQLITE3)
endif()
# Cairo draws every picture; Pango lays the text out through its FreeType font map, so nothing loads Pango's
# Cairo binding. Debian's static Cairo (with pixman) links without its X11 back ends, which the shared
# library would load with it: 41 -> 28 libraries for the drawing program (release preset).
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
add_library(companion_cairo INTERFACE)
if(COMPANION_STATIC_DEPS)
  foreach(name cairo pixman-1)
    find_library(COMPANION_${name}_ARCHIVE lib${name}.a REQUIRED)
  endforeach()
  pkg_check_modules(CAIRO_SHARED_DEPS REQUIRED IMPORTED_TARGET fontconfig freetype2 libpng16 zlib)
  target_include_directories(companion_cairo SYSTEM INTERFACE ${CAIRO_INCLUDE_DIRS})
  target_link_libraries(companion_cairo INTERFACE ${COMPANION_cairo_ARCHIVE} ${COMPANION_pixman-1_ARCHIVE}
                        PkgConfig::CAIRO_SHARED_DEPS Threads::Threads m)
else()
  target_link_libraries(companion_cairo INTERFACE PkgConfig::CAIRO)
endif()
# libcurl is loaded at the first transfer (platform/foundation/curl_global.cpp), never linked: only its
# headers are used at build time.
pkg_check_modules(CURL REQUIRED libcurl>=7.85)
add_library(companion_curl_headers INTERFACE)
target_include_directories(companion_curl_headers INTERFACE ${CURL_INCLUDE_DIRS})
# URLs are parsed without a network stack behind the parser.
pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser>=0.9)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CLI11 REQUIRED)

if(COMPANION_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
