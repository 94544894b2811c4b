# The libraries stand in layers: nothing below the server includes a server header, nothing
# below the client includes a client header, and only the program includes the in-game screens,
# which stand over the client (the program itself, src/app, sees all). Run with
# -DSRC=<the src folder>; lists every include that crosses a layer and fails on any. A screen is
# given its own proxies and services at creation: no file of the screens but the registry, which
# makes them, includes the whole proxy set or the client, and no screen sends a request itself.
file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(crossing "")
foreach(file IN LISTS sources)
  if(file MATCHES "^app/")
    continue()
  endif()
  set(above "client|server|screens")
  if(file MATCHES "^client/")
    set(above "server|screens")
  elseif(file MATCHES "^server/")
    set(above "client|screens")
  elseif(file MATCHES "^screens/")
    set(above "server")
  endif()
  file(STRINGS "${SRC}/${file}" lines REGEX "^#include \"(${above})/")
  foreach(line IN LISTS lines)
    list(APPEND crossing "${file}: ${line}")
  endforeach()
  if(file MATCHES "^screens/" AND NOT file STREQUAL "screens/common/ScreenRegistry.cpp")
    file(STRINGS "${SRC}/${file}" lines
         REGEX "^#include \"client/(Ui/UiProxySet\\.h|ClientData\\.h|Action/Send/)")
    foreach(line IN LISTS lines)
      list(APPEND crossing "${file}: ${line}")
    endforeach()
  endif()
endforeach()
if(crossing)
  list(JOIN crossing "\n" text)
  message(FATAL_ERROR "includes across the libraries' layers:\n${text}")
endif()
