# The server's engine stands below its domains: no file under src/server/Engine includes a header
# of another folder of src/server (the domains, Battles to World, and the game layer above them,
# Game, which wires the domains into the engine through the seam of Engine/GameLayer.h). Run with
# -DSRC=<the src folder>; lists every such include and fails on any.
file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/server/Engine/*.h" "${SRC}/server/Engine/*.cpp")
set(crossing "")
foreach(file IN LISTS sources)
  file(STRINGS "${SRC}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"server/")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "\"server/Engine/")
      list(APPEND crossing "${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(NOT sources)
  message(FATAL_ERROR "no files under ${SRC}/server/Engine")
endif()
if(crossing)
  list(JOIN crossing "\n" text)
  message(FATAL_ERROR "the server's engine includes headers above it:\n${text}")
endif()
