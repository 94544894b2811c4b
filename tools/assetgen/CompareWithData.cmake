# cmake -DASSETGEN=<generator> -DDATA=<data folder> -DOUT=<empty folder> -P CompareWithData.cmake
# Regenerates the asset sources into OUT and fails when the committed data differs from them.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${ASSETGEN}" --out "${OUT}" RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "assetgen failed:\n${errors}")
endif()

set(stale "")
file(GLOB_RECURSE generated RELATIVE "${OUT}" "${OUT}/*")
foreach(file ${generated})
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${file}" "${DATA}/${file}"
                  RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(NOT differs EQUAL 0)
    list(APPEND stale "${file}")
  endif()
endforeach()
file(GLOB committed RELATIVE "${DATA}" "${DATA}/effects/*.effect.xml" "${DATA}/assets/*.xml"
     "${DATA}/materials/*.matsource")
foreach(file ${committed})
  if(NOT EXISTS "${OUT}/${file}")
    list(APPEND stale "${file} (no longer generated)")
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " listing)
  message(FATAL_ERROR "data/ is not what scripts/assetgen writes; run scripts/assetgen:\n  ${listing}")
endif()
file(REMOVE_RECURSE "${OUT}")
