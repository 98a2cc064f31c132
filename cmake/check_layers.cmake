# Checks that each folder includes only the folders below it, and that only
# platform/ includes SDL, SDL_ttf or fontconfig:
#   cmake -DSOURCE_DIR=<top folder> -P check_layers.cmake
# Layers, lowest first: base (what every layer shares), files, platform,
# assets, scores, game, records, app, replay
# (the window library in platform/ plays sounds, so it sees
# assets/catalogue.h); web/ (the browser viewer) stands on records, and
# ranking/, the web server, on web/; send/ (potamop-send) stands on records
# and may be included by nobody.
cmake_minimum_required(VERSION 3.20)

set(allowed_base base)
set(allowed_files files base)
set(allowed_platform platform assets files base)
set(allowed_assets assets platform files base)
set(allowed_scores scores platform files base)
set(allowed_game game scores assets platform files base)
set(allowed_records records game scores assets platform files base)
set(allowed_app app records game scores assets platform files base)
set(allowed_replay replay app records game scores assets platform files base)
set(allowed_web web records game scores assets platform files base)
set(allowed_ranking ranking web records game scores assets platform files base)
set(allowed_send send records game scores assets platform files base)

set(faults 0)
foreach(folder base files platform assets scores game records app replay web ranking send)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(NOT folder STREQUAL "platform" AND line MATCHES "<(SDL|SDL2/|fontconfig/)")
        message(SEND_ERROR "${file}: only platform/ includes SDL: ${line}")
        math(EXPR faults "${faults} + 1")
      endif()
      if(line MATCHES "\"([a-z_]+)/")
        if(NOT CMAKE_MATCH_1 IN_LIST allowed_${folder})
          message(SEND_ERROR "${file}: ${folder}/ may not include ${CMAKE_MATCH_1}/: ${line}")
          math(EXPR faults "${faults} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults EQUAL 0)
  message(STATUS "layers: every include points down")
endif()
