# Run at build time (cmake -P): the identity of what shapes play, a hash over the files of the
# folders below, each named by its path inside the source tree. Nothing of the machine, the
# compiler, the clock or where the tree lies goes in, so every build of one commit agrees.
#   -DSOURCE_DIR=... -DOUTPUT=.../game_build_id.h
set(folders engine game content platform assets)
set(listing "")
foreach(folder ${folders})
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*)
  list(SORT files)
  foreach(f ${files})
    # Editors' and tools' hidden files are not the game.
    if(f MATCHES "(^|/)\\.")
      continue()
    endif()
    file(SHA256 ${SOURCE_DIR}/${f} h)
    string(APPEND listing "${f} ${h}\n")
  endforeach()
endforeach()
string(SHA256 id "${listing}")
string(SUBSTRING ${id} 0 32 id)
set(text "// Made by cmake/GameBuildId.cmake.\n#define SUSHI_GAME_BUILD_ID \"sc1-${id}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
