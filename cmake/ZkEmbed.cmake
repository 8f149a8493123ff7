# zk_embed_scripts(OUT FUNC DIR nick...): precompiles DIR/<nick>.kuv with kuvc for each nick and
# embeds the chunks into one generated C++ source whose lookup function is FUNC (see
# zopkuv5/embed.cmake); the source's path goes to the variable OUT.
function(zk_embed_scripts out func dir)
  set(chunks "")
  foreach(nick IN LISTS ARGN)
    set(chunk ${CMAKE_CURRENT_BINARY_DIR}/chunks/${nick}.lo)
    add_custom_command(OUTPUT ${chunk}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/chunks
      COMMAND $<TARGET_FILE:kuvc> -o ${chunk} ${nick}.kuv
      WORKING_DIRECTORY ${dir}
      DEPENDS kuvc ${dir}/${nick}.kuv
      COMMENT "Compiling ${nick}.kuv"
      VERBATIM)
    list(APPEND chunks ${chunk})
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${func}.cpp)
  list(JOIN chunks "|" chunk_list)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DOUT=${source} -DCHUNKS=${chunk_list} -DFUNC=${func}
            -P ${CMAKE_SOURCE_DIR}/zopkuv5/embed.cmake
    DEPENDS ${chunks} ${CMAKE_SOURCE_DIR}/zopkuv5/embed.cmake
    COMMENT "Embedding the scripts of ${func}"
    VERBATIM)
  set(${out} ${source} PARENT_SCOPE)
endfunction()
