# potamop_embed_files(<sources-var> <folder> <symbol:file>...): for each
# file (relative to <folder>) adds a build step that embeds it as the byte
# array potamop::embedded::<symbol>, and appends the generated sources.
function(potamop_embed_files sources_var folder)
  set(sources ${${sources_var}})
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 symbol)
    list(GET parts 1 file)
    set(input ${folder}/${file})
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
              -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
      COMMENT "Embedding ${file}"
      VERBATIM)
    list(APPEND sources ${output})
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()
