# Checks that each folder includes only the folders below it, that only
# platform/ includes SDL, SDL_ttf or fontconfig, and that a folder's own
# headers stay its own:
#   cmake -DSOURCE_DIR=<top folder> -P check_layers.cmake
# Layers, lowest first: base (what every layer shares), files, platform,
# assets, scores, game, records, app, replay; web/ (the browser viewer and
# game) stands on app, and ranking/, the web server, on web/; send/
# (potamop-send) stands on records and may be included by nobody.
# Own headers: app/form1.h, the main window's handlers, is included in app/
# only; every other program that runs the game (the replay bench, the
# benchmarks, the tests, the browser's game) builds it through
# app/game_window.h.
# Inside ranking/, lowest first: metrics (the operator's counts, which every
# part below routes may count into and which knows none of them), board (the
# store's interface, periods, the clock, cursors), storage (the SQL and the
# two databases) and submissions (checks, refusals, proofs, stills) on board,
# views (the pages' HTML, texts, feeds, JSON) on submissions; http (the
# transport, forms, the client's address) on metrics alone, so it knows no
# route; routes on all of them, and main.cpp and the options at ranking/'s
# top likewise; tools (the operator's commands: copy, check, admin) on
# storage, views (the times as the pages write them), submissions and board. Only http/ includes Boost.Beast: views/ and storage/
# know no HTTP; only metrics/ includes prometheus-cpp.
cmake_minimum_required(VERSION 3.20)

set(allowed_base base)
set(allowed_files files base)
set(allowed_platform platform files base)
set(allowed_assets assets platform files base)
set(allowed_scores scores platform files base)
set(allowed_game game scores assets platform files base)
set(allowed_records records game scores assets platform files base)
set(allowed_app app records game scores assets platform files base)
set(allowed_replay replay app records game scores assets platform files base)
set(allowed_web web app records game scores assets platform files base)
set(allowed_ranking ranking web records game scores assets platform files base)
set(allowed_send send records game scores assets platform files base)
set(layers base files platform assets scores game records app replay web ranking send)

# Headers that only their own folder includes, as folder/file.
set(own_headers app/form1.h)
# The folders of code outside the layers, checked for own headers only.
set(others bench fuzz tests tools)

set(faults 0)
foreach(folder ${layers} ${others})
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "\"(([a-z_]+)/[^\"]+)\"")
        set(header ${CMAKE_MATCH_1})
        set(header_folder ${CMAKE_MATCH_2})
        if(header IN_LIST own_headers AND NOT folder STREQUAL header_folder)
          message(SEND_ERROR "${file}: only ${header_folder}/ includes ${header}: ${line}")
          math(EXPR faults "${faults} + 1")
        endif()
      endif()
      if(NOT folder IN_LIST layers)
        continue()
      endif()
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
set(allowed_ranking_metrics metrics)
set(allowed_ranking_board board metrics)
set(allowed_ranking_storage storage board metrics)
set(allowed_ranking_submissions submissions board metrics)
set(allowed_ranking_views views submissions board metrics)
set(allowed_ranking_http http metrics)
set(allowed_ranking_routes routes http views submissions board storage metrics)
set(allowed_ranking_tools tools storage views submissions board)
set(ranking_parts metrics board storage submissions views http routes tools)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/ranking ${SOURCE_DIR}/ranking/*.h ${SOURCE_DIR}/ranking/*.cpp)
foreach(file ${files})
  set(part "")
  if(file MATCHES "^([a-z_]+)/")
    set(part ${CMAKE_MATCH_1})
    if(NOT part IN_LIST ranking_parts)
      message(SEND_ERROR "ranking/${file}: ranking/${part}/ is no part the layers know")
      math(EXPR faults "${faults} + 1")
    endif()
  endif()
  file(STRINGS ${SOURCE_DIR}/ranking/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(NOT part STREQUAL "http" AND line MATCHES "<boost/beast")
      message(SEND_ERROR "ranking/${file}: only ranking/http/ includes Boost.Beast: ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
    if(NOT part STREQUAL "metrics" AND line MATCHES "<prometheus/")
      message(SEND_ERROR "ranking/${file}: only ranking/metrics/ includes prometheus-cpp: ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
    if(part AND line MATCHES "\"ranking/([a-z_]+)/" AND NOT CMAKE_MATCH_1 IN_LIST allowed_ranking_${part})
      message(SEND_ERROR "ranking/${file}: ranking/${part}/ may not include ranking/${CMAKE_MATCH_1}/: ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
    if(part AND line MATCHES "\"ranking/[a-z_]+\\.h\"")
      message(SEND_ERROR "ranking/${file}: ranking/${part}/ may not include ranking/'s top: ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults EQUAL 0)
  message(STATUS "layers: every include points down, and own headers stay in their folders")
endif()
