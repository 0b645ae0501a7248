# The browser build: the libraries come from the web dependency cache (scripts/web/build-deps.sh),
# found through their CMake package files; the targets get the names the native build uses, so
# the rest of the tree is the same for both.
if(NOT SUSHI_WEB_PREFIX)
  message(FATAL_ERROR "SUSHI_WEB_PREFIX: the prefix printed by scripts/web/build-deps.sh")
endif()
# First, so the sysroot's own SDL2 package (which downloads a port) is never the one found.
list(PREPEND CMAKE_PREFIX_PATH ${SUSHI_WEB_PREFIX})
list(PREPEND CMAKE_FIND_ROOT_PATH ${SUSHI_WEB_PREFIX})

# Coroutines hand over to each other with tail calls, which WebAssembly has as an opt-in feature
# (every current browser supports it).
add_compile_options(-mtail-call)
# The compat header's coroutines are the toolchain's only ones; its notice of their removal is no fault here.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web/compat ${SUSHI_WEB_PREFIX}/include)

find_package(SDL2 CONFIG REQUIRED PATHS ${SUSHI_WEB_PREFIX}/lib/cmake/SDL2 NO_DEFAULT_PATH)
find_package(freetype CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(box2d CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)

function(sushi_web_alias name)
  add_library(${name} INTERFACE IMPORTED)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()
sushi_web_alias(PkgConfig::SDL2 SDL2::SDL2-static)
# SDL's include folder itself, as pkg-config gives it: the code includes <SDL.h>. As -I, so it
# comes before the toolchain's own (older) SDL headers, which it puts first among system folders.
target_compile_options(PkgConfig::SDL2 INTERFACE -I${SUSHI_WEB_PREFIX}/include/SDL2)
sushi_web_alias(PkgConfig::SDL2_IMAGE SDL2_image::SDL2_image-static)
sushi_web_alias(PkgConfig::SDL2_TTF SDL2_ttf::SDL2_ttf-static freetype)
# No fontconfig in the browser: the page ships its own font.
sushi_web_alias(PkgConfig::FONTCONFIG)
sushi_web_alias(nlohmann_json::nlohmann_json)
sushi_web_alias(CLI11::CLI11)
sushi_web_alias(sushi_stb)
target_include_directories(sushi_stb SYSTEM INTERFACE ${SUSHI_WEB_PREFIX}/include/stb)
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${SUSHI_WEB_PREFIX}/lib/libsqlite3.a
                                                 INTERFACE_INCLUDE_DIRECTORIES ${SUSHI_WEB_PREFIX}/include)

# The page's font: VL PGothic cut down to the characters the game's texts use, so the download
# stays small.
set(SUSHI_WEB_FONT_FILE ${CMAKE_BINARY_DIR}/generated/web/fonts/Game.ttf)
set(SUSHI_WEB_FONT /fonts/Game.ttf)
file(GLOB SUSHI_TEXT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/Text/*.xml)
# Texts written in the code itself count too (the "円" after a score).
file(GLOB_RECURSE SUSHI_TEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/*.cpp ${CMAKE_SOURCE_DIR}/game/*.h
     ${CMAKE_SOURCE_DIR}/content/*.cpp ${CMAKE_SOURCE_DIR}/content/*.h)
add_custom_command(
  OUTPUT ${SUSHI_WEB_FONT_FILE}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web/font-subset.py /usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf
          ${SUSHI_WEB_FONT_FILE} ${SUSHI_TEXT_FILES}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/web/font-subset.py ${SUSHI_TEXT_FILES} ${SUSHI_TEXT_SOURCES}
  COMMENT "Cutting the font down to the game's characters"
  VERBATIM)
add_custom_target(sushi_web_font ALL DEPENDS ${SUSHI_WEB_FONT_FILE})
add_compile_definitions(SUSHI_BUNDLED_FONT="${SUSHI_WEB_FONT}")
