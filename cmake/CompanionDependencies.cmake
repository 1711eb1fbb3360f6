# Every dependency comes from Debian's packages (scripts/install-deps.sh); nothing is vendored or fetched.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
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
