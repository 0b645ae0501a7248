# The page: the game compiled to WebAssembly, its assets packed into one download, and the
# HTML around it. Included from app/ for the browser build only.
set(SUSHI_WEB_PAGE ${CMAKE_BINARY_DIR}/page)
set(SUSHI_WEB_SOUNDS ${CMAKE_BINARY_DIR}/generated/web/sounds)

# The rendered WAVs become Ogg Vorbis: the same sounds at a tenth of the download.
file(GLOB_RECURSE scores CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/Audio/*.txt)
set(oggs)
foreach(score ${scores})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets/Audio ${score})
  string(REGEX REPLACE "\\.txt$" "" key ${rel})
  set(ogg ${SUSHI_WEB_SOUNDS}/${key}.ogg)
  add_custom_command(
    OUTPUT ${ogg}
    COMMAND oggenc -Q -q 4 -o ${ogg} ${SUSHI_GENERATED_ASSETS}/${key}.wav
    DEPENDS ${SUSHI_GENERATED_ASSETS}/${key}.wav
    COMMENT "Encoding ${key}.ogg"
    VERBATIM)
  list(APPEND oggs ${ogg})
endforeach()
add_custom_target(sushi_web_sounds DEPENDS ${oggs})
add_dependencies(sushi_web_sounds sushi_audio_assets)

file(GLOB_RECURSE page_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/Sprites/* ${CMAKE_SOURCE_DIR}/assets/Text/*
     ${CMAKE_SOURCE_DIR}/assets/Config/*)
set_target_properties(sushi-counter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUSHI_WEB_PAGE} SUFFIX .js
                                               LINK_DEPENDS "${page_assets};${oggs};${SUSHI_WEB_FONT_FILE}")
add_dependencies(sushi-counter sushi_web_sounds sushi_web_font)
target_compile_definitions(sushi-counter PRIVATE SUSHI_ASSET_DIR="/assets" SUSHI_GENERATED_ASSET_DIR="/generated")
# SDL's audio resumes the browser's audio context on the first tap; these are what it calls.
# (A plain flag string: target options would escape the dollars twice.)
string(APPEND CMAKE_EXE_LINKER_FLAGS " -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=\\$autoResumeAudioContext,\\$dynCall")
target_link_options(sushi-counter PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -lidbfs.js
  -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  "SHELL:--exclude-file *.md"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/Sprites@/assets/Sprites"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/Text@/assets/Text"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/Config@/assets/Config"
  "SHELL:--preload-file ${SUSHI_WEB_SOUNDS}@/generated"
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/generated/web/fonts@/fonts")

# The icons: the title's emblem on the page's colour (maskable ones with room for any mask), and
# alone for the tab's favicon. Drawn by a native tool, as the sounds are.
set(SUSHI_HOST_ICON "" CACHE FILEPATH "A native sushi-icon to draw the page's icons with")
if(NOT SUSHI_HOST_ICON)
  message(FATAL_ERROR "SUSHI_HOST_ICON: a native sushi-icon (web.sh builds one in build/web-host)")
endif()
set(icon_art ${CMAKE_SOURCE_DIR}/assets/Sprites/Title/Emblem.svg)
set(icons)
foreach(icon_recipe "icon-192 192 #1b1410 0.86" "icon-512 512 #1b1410 0.86" "maskable-192 192 #1b1410 0.7"
                    "maskable-512 512 #1b1410 0.7" "apple-touch-icon 180 #1b1410 0.86" "favicon-48 48 none 1")
  separate_arguments(args UNIX_COMMAND "${icon_recipe}")
  list(GET args 0 name)
  list(GET args 1 size)
  list(GET args 2 background)
  list(GET args 3 share)
  set(icon ${SUSHI_WEB_PAGE}/icons/${name}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SUSHI_WEB_PAGE}/icons
    COMMAND ${SUSHI_HOST_ICON} ${icon_art} ${icon} ${size} ${background} ${share}
    DEPENDS ${icon_art} ${SUSHI_HOST_ICON}
    COMMENT "Drawing the page icon ${name}.png"
    VERBATIM)
  list(APPEND icons ${icon})
endforeach()

# The HTML, the manifest and the service worker, stamped with the build's version; every file
# precompressed for the server.
add_custom_command(
  OUTPUT ${SUSHI_WEB_PAGE}/index.html ${SUSHI_WEB_PAGE}/sw.js ${SUSHI_WEB_PAGE}/manifest.webmanifest
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web/finish-page.py ${SUSHI_WEB_PAGE} ${CMAKE_SOURCE_DIR}/scripts/web
  DEPENDS sushi-counter ${icons} ${CMAKE_SOURCE_DIR}/scripts/web/index.html ${CMAKE_SOURCE_DIR}/scripts/web/sw.js
          ${CMAKE_SOURCE_DIR}/scripts/web/finish-page.py
  COMMENT "Finishing the page (version, manifest, service worker, compressed copies)"
  VERBATIM)
add_custom_target(sushi_web_page ALL DEPENDS ${SUSHI_WEB_PAGE}/index.html)
