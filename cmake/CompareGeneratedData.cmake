# cmake -DGENERATOR=<program> -DNAME=<worldgen|assetgen> -DDATA=<data folder> -DOUT=<empty folder>
#       [-DREADS_DATA=ON] -DOWNED="<glob>|<glob>..." -P CompareGeneratedData.cmake
# Regenerates a generator's files into OUT and fails when the committed data differs from them,
# or holds a file of the generator's kinds (OWNED, relative to DATA) that it no longer writes.
# A generator that READS_DATA is given the data folder too.
file(REMOVE_RECURSE "${OUT}")
set(arguments --out "${OUT}")
if(READS_DATA)
  list(PREPEND arguments --data "${DATA}")
endif()
execute_process(COMMAND "${GENERATOR}" ${arguments} RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NAME} failed:\n${errors}")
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
string(REPLACE "|" ";" owned "${OWNED}")
list(TRANSFORM owned PREPEND "${DATA}/")
file(GLOB committed RELATIVE "${DATA}" ${owned})
foreach(file ${committed})
  if(NOT EXISTS "${OUT}/${file}")
    list(APPEND stale "${file} (no longer generated)")
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " listing)
  message(FATAL_ERROR "data/ is not what scripts/${NAME} writes; run scripts/${NAME}:\n  ${listing}")
endif()
file(REMOVE_RECURSE "${OUT}")
