# Every dependency comes from Debian's packages (scripts/install-deps.sh); nothing is vendored. The release
# preset alone builds two of them from Debian's own sources (scripts/build-text-stack.sh, below).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

# ICU, SQLite and the C++ runtime, linked from Debian's static archives when COMPANION_STATIC_DEPS is on (the
# release preset). They are half of the symbol relocations the loader does before `main` of every cold
# request (libstdc++ 3.3k, ICU 2k, SQLite 1.6k), and nothing else the programs load needs them as shared
# libraries.
option(COMPANION_STATIC_DEPS "Link ICU, SQLite, the text stack and the C++ runtime statically" OFF)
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
# companion_static_modules(TARGET MODULE...): an interface target that links the pkg-config modules and
# everything they need from static archives, wherever Debian ships one (the C library's parts stay shared).
# The archives are linked as one group: without duplicates the list loses the order pkg-config gives it
# (GLib's archives before their own dependencies).
function(companion_static_modules target)
  pkg_check_modules(${target}_PC REQUIRED ${ARGN})
  set(c_library_parts c m dl pthread rt resolv)
  set(items)
  foreach(name IN LISTS ${target}_PC_STATIC_LIBRARIES)
    if(NOT name IN_LIST c_library_parts)
      find_library(COMPANION_${name}_ARCHIVE lib${name}.a HINTS ${${target}_PC_STATIC_LIBRARY_DIRS})
    endif()
    if(name IN_LIST c_library_parts OR NOT COMPANION_${name}_ARCHIVE)
      if(NOT name IN_LIST c_library_parts)
        message(STATUS "${target}: no lib${name}.a, linked shared where something uses it")
      endif()
      list(APPEND items ${name})
    else()
      list(APPEND items ${COMPANION_${name}_ARCHIVE})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES items)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${${target}_PC_STATIC_INCLUDE_DIRS})
  target_compile_options(${target} INTERFACE ${${target}_PC_STATIC_CFLAGS_OTHER})
  # A shared leftover (GIO asks for libmount, which Debian ships shared only) is mapped only if a linked
  # object needs it.
  target_link_options(${target} INTERFACE LINKER:--as-needed)
  target_link_libraries(${target} INTERFACE "$<LINK_GROUP:RESCAN,${items}>" Threads::Threads)
endfunction()

# Text: Pango through its FreeType font map, fontconfig, FreeType and HarfBuzz; PNG files for Cairo and the
# codecs. With COMPANION_STATIC_DEPS all of it is linked statically. Debian ships every archive but Pango's and
# HarfBuzz's, which scripts/build-text-stack.sh builds (at the first configure) from the sources of the very
# packages Debian ships. A shared Pango loads 22 libraries (GLib, GIO and theirs) into every cold render; the
# loader's work on them was a quarter of one.
if(COMPANION_STATIC_DEPS)
  set(text_stack_dir "${CMAKE_BINARY_DIR}/text-stack")
  set(text_stack_script "${PROJECT_SOURCE_DIR}/scripts/build-text-stack.sh")
  file(GLOB text_stack_patches "${PROJECT_SOURCE_DIR}/scripts/text-stack-patches/*.patch")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${text_stack_script}" ${text_stack_patches})
  execute_process(COMMAND "${text_stack_script}" "${text_stack_dir}" RESULT_VARIABLE text_stack_result)
  if(NOT text_stack_result EQUAL 0)
    message(FATAL_ERROR "scripts/build-text-stack.sh failed (${text_stack_result}); see its output above")
  endif()
  set(ENV{PKG_CONFIG_PATH} "${text_stack_dir}/lib/pkgconfig:$ENV{PKG_CONFIG_PATH}")
  companion_static_modules(companion_text pangoft2 fontconfig)
  companion_static_modules(companion_png libpng16 zlib)
else()
  pkg_check_modules(TEXT REQUIRED IMPORTED_TARGET pangoft2 fontconfig)
  pkg_check_modules(PNG_LIB REQUIRED IMPORTED_TARGET libpng16 zlib)
  add_library(companion_text INTERFACE)
  target_link_libraries(companion_text INTERFACE PkgConfig::TEXT)
  add_library(companion_png INTERFACE)
  target_link_libraries(companion_png INTERFACE PkgConfig::PNG_LIB)
endif()

# Cairo draws every picture; Pango lays the text out through its FreeType font map, so nothing loads Pango's
# Cairo binding. Debian's static Cairo (with pixman) links without its X11 back ends, which the shared
# library would load with it.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
add_library(companion_cairo INTERFACE)
if(COMPANION_STATIC_DEPS)
  foreach(name cairo pixman-1)
    find_library(COMPANION_${name}_ARCHIVE lib${name}.a REQUIRED)
  endforeach()
  target_include_directories(companion_cairo SYSTEM INTERFACE ${CAIRO_INCLUDE_DIRS})
  target_link_libraries(companion_cairo INTERFACE ${COMPANION_cairo_ARCHIVE} ${COMPANION_pixman-1_ARCHIVE}
                        companion_text companion_png Threads::Threads m)
else()
  target_link_libraries(companion_cairo INTERFACE PkgConfig::CAIRO)
endif()
# libcurl is loaded at the first transfer (platform/foundation/web_transfer.cpp), never linked: only its
# headers are used at build time.
pkg_check_modules(CURL REQUIRED libcurl>=7.85)
add_library(companion_curl_headers INTERFACE)
target_include_directories(companion_curl_headers INTERFACE ${CURL_INCLUDE_DIRS})
# URLs are parsed without a network stack behind the parser.
pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser>=0.9)
# simdjson's on-demand reader: a large String Catalog is scanned for the languages that run, not parsed
# whole (platform/ui/string_catalog_reader.cpp).
find_package(simdjson 3 REQUIRED)
# Debian ships both shared only; with COMPANION_STATIC_DEPS they are built as archives from Debian's own
# sources (scripts/build-parsers.sh, at the first configure), so that a drawing program maps no shared
# library beside the C library's.
add_library(companion_uriparser INTERFACE)
add_library(companion_simdjson INTERFACE)
if(COMPANION_STATIC_DEPS)
  set(parsers_dir "${CMAKE_BINARY_DIR}/parsers")
  set(parsers_script "${PROJECT_SOURCE_DIR}/scripts/build-parsers.sh")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${parsers_script}")
  execute_process(COMMAND "${parsers_script}" "${parsers_dir}" RESULT_VARIABLE parsers_result)
  if(NOT parsers_result EQUAL 0)
    message(FATAL_ERROR "scripts/build-parsers.sh failed (${parsers_result}); see its output above")
  endif()
  target_include_directories(companion_uriparser SYSTEM INTERFACE "${parsers_dir}/include")
  target_link_libraries(companion_uriparser INTERFACE "${parsers_dir}/lib/liburiparser.a")
  target_include_directories(companion_simdjson SYSTEM INTERFACE "${parsers_dir}/include")
  target_link_libraries(companion_simdjson INTERFACE "${parsers_dir}/lib/libsimdjson.a")
else()
  target_link_libraries(companion_uriparser INTERFACE PkgConfig::URIPARSER)
  target_link_libraries(companion_simdjson INTERFACE simdjson::simdjson)
endif()
# libuuid: random (version 4) UUIDs for identifiers and file names (platform/foundation/uuid.cpp). From its
# archive: every program writes files through it, and a drawing program maps no library it can do without.
companion_static_modules(companion_uuid uuid>=2.36)
# OpenSSL's libcrypto: HMAC-SHA256 and SHA-256 for the render service (platform/host_serve/digest.cpp).
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto>=3)
# libzip: the render service's preview answered as one zip archive (platform/host/zip_archive.cpp).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip>=1.7)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CLI11 REQUIRED)

if(COMPANION_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
