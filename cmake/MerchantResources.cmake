# Builds the files of a folder into a target as the program's built-in data blocks
# (os::executableResources), each under its file name. Hidden files are left out.
function(merchant_embed_resources target folder)
  file(GLOB resources CONFIGURE_DEPENDS LIST_DIRECTORIES false ${folder}/*)
  list(FILTER resources EXCLUDE REGEX "/\\.[^/]*$")
  list(SORT resources)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DRESOURCE_DIR=${folder} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${resources} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Building in the resources of ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
