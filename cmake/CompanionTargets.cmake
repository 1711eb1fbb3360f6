# Helpers that give every target of the project the same options and enforce the layers:
# - each target sees only its own folder and the folders of the targets it declares as dependencies, so an
#   undeclared dependency is a missing header, not a silent success;
# - the system's targets (alias system::...) cannot include the platform's third-party headers (Cairo, Pango,
#   ICU, SQLite, curl, the image libraries), not even through a public header of platform/.

function(companion_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(COMPANION_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Gives `target` an include root in the build tree that holds only the current source folder, under the path
# its headers are included by ("platform/ui/view.h" finds platform/ui and nothing beside it). The root is
# handed on to dependants with `scope` (PUBLIC for libraries, PRIVATE for programs and tests).
function(companion_include_root target scope)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  if(NOT current STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    file(REMOVE ${link})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# A folder of stand-ins for the third-party headers that only platform/ may include; each stops the compile
# with a message naming the rule. Put first on the include path of the system's targets, it shadows the real
# header whether a system file includes it or reaches it through a platform header.
function(companion_make_layer_guard)
  set(guard ${PROJECT_BINARY_DIR}/layer-guard)
  # Entry headers by name; ICU, curl and OpenSSL by folder, as a program would reach any of theirs. Pango and GLib need
  # include folders that only platform/ is given, so they are unreachable anyway.
  set(headers sqlite3.h sqlite3ext.h png.h jpeglib.h gif_lib.h ft2build.h fontconfig/fontconfig.h
      webp/decode.h webp/demux.h uriparser/Uri.h microhttpd.h cairo/cairo.h cairo/cairo-ft.h cairo/cairo-pdf.h cairo/cairo-svg.h)
  foreach(base /usr/include /usr/include/${CMAKE_LIBRARY_ARCHITECTURE})
    foreach(folder unicode curl openssl)
      file(GLOB found RELATIVE ${base} ${base}/${folder}/*.h)
      list(APPEND headers ${found})
    endforeach()
  endforeach()
  foreach(header ${headers})
    set(text "#error \"<${header}> belongs to platform/: the system's folders use the platform layer's vocabulary\"\n")
    if(EXISTS ${guard}/${header})
      file(READ ${guard}/${header} existing)
    else()
      set(existing "")
    endif()
    if(NOT existing STREQUAL text)
      file(WRITE ${guard}/${header} "${text}")
    endif()
  endforeach()
  set(COMPANION_LAYER_GUARD ${guard} PARENT_SCOPE)
endfunction()
companion_make_layer_guard()

# Targets of the system's own folders get the guard in front of every other include folder.
function(companion_guard_layers target)
  target_include_directories(${target} BEFORE PRIVATE ${COMPANION_LAYER_GUARD})
endfunction()

# companion_library(NAME ALIAS ALIAS SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [PROGRAM_HEADERS ...])
# The static library of the current folder (a folder holds one). An alias system::NAME marks one of the
# system's folders, which may not reach the platform's third-party headers. The folder's headers are the
# library's but for PROGRAM_HEADERS, which only the folder's programs include (they reach what the library
# does not declare).
function(companion_library name)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;PROGRAM_HEADERS" ${ARGN})
  # One folder, one library: a second library in the folder would share its include root, and a file of one could
  # include the other's headers without declaring it.
  get_property(owner GLOBAL PROPERTY COMPANION_LIBRARY_OF_${CMAKE_CURRENT_SOURCE_DIR})
  if(owner)
    message(FATAL_ERROR
      "${name}: ${CMAKE_CURRENT_SOURCE_DIR} already holds the library ${owner}; give ${name} a folder of its own")
  endif()
  set_property(GLOBAL PROPERTY COMPANION_LIBRARY_OF_${CMAKE_CURRENT_SOURCE_DIR} ${name})
  # The libraries in the order declared, each with its folder, for the check that their headers are defined
  # (tests/definitions).
  set_property(GLOBAL APPEND PROPERTY COMPANION_LIBRARIES ${name})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(${ARG_ALIAS} ALIAS ${name})
  set_property(TARGET ${name} PROPERTY COMPANION_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  list(TRANSFORM ARG_PROGRAM_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(TARGET ${name} PROPERTY COMPANION_PROGRAM_HEADERS ${ARG_PROGRAM_HEADERS})
  companion_include_root(${name} PUBLIC)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  companion_warnings(${name})
  if(ARG_ALIAS MATCHES "^system::")
    companion_guard_layers(${name})
  endif()
endfunction()

# companion_program(NAME SOURCES ... DEPS ... [SYSTEM]): one program of the current folder. SYSTEM marks a
# program of the system's folders (see companion_library).
function(companion_program name)
  cmake_parse_arguments(ARG "SYSTEM" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  companion_include_root(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  companion_warnings(${name})
  if(ARG_SYSTEM)
    companion_guard_layers(${name})
  endif()
  # A new startup order lays the program out again (CompanionStartupLayout.cmake).
  if(COMPANION_STARTUP_ORDER_FILE)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${COMPANION_STARTUP_ORDER_FILE})
  endif()
endfunction()

# companion_test(NAME SOURCES ... DEPS ... [DRAWING]): one GoogleTest executable, its cases registered with
# CTest. DRAWING starts it as a drawing program starts, with Pango's text measurer installed.
function(companion_test name)
  cmake_parse_arguments(ARG "DRAWING" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  companion_include_root(${name} PRIVATE)
  if(ARG_DRAWING)
    set(test_main companion_drawing_test_main)
  else()
    set(test_main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} companion_test_support GTest::gmock ${test_main})
  companion_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "COMPANION_SOURCE_DIR=${PROJECT_SOURCE_DIR};COMPANION_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
