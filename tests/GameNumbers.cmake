# The goods count and the steps of a day are declared once: Database::kGoodCount and
# Database::kNoGood in database/GameNumbers.h, Database::GameDate::kStepsPerDay in
# database/World/GameDate.h. Everything else uses those names (or a constant derived from them).
# Run with -DSRC=<the src folder>; lists every line elsewhere that declares one of them with a
# literal again and fails on any:
#  - a name of a good or ware set to 20 (a count such as kGoodCount or kMaxGoods, the no-good
#    marker kNoGood, a record's good defaulting to none),
#  - an array of 20 elements (size a goods array with Database::kGoodCount),
#  - a steps-per-day name set to a number, or a name of a day set to 256 steps.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(owners "database/GameNumbers.h" "database/World/GameDate.h")
# Semicolons and brackets would cut CMake's lists: they stand in as control characters meanwhile.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
set(name "[A-Za-z0-9_]*")
set(goods "${name}([Gg]ood|[Ww]are)${name}[ \t]*(=|{)[ \t]*(20|20u|0x14)[ \t]*[${semicolon},}]")
set(arrays "std::array<[^${semicolon}\n]*,[ \t]*20u?>")
set(steps "${name}(StepsPerDay|StepsADay|DaySteps)${name}[ \t]*=[ \t]*[0-9]")
set(days "k${name}[Dd]ay${name}[ \t]*=[ \t]*(256|0x100)u?[ \t]*${semicolon}")
set(found "")
foreach(file IN LISTS sources)
  if(file IN_LIST owners)
    continue()
  endif()
  # A quick look line by line first; only a file with a hit is read whole for the report.
  set(hit FALSE)
  foreach(pattern IN ITEMS "${goods}" "${arrays}" "${steps}" "${days}")
    string(REPLACE "${semicolon}" ";" pattern "${pattern}")
    file(STRINGS "${SRC}/${file}" lines REGEX "${pattern}")
    if(lines)
      set(hit TRUE)
    endif()
  endforeach()
  if(NOT hit)
    continue()
  endif()
  file(READ "${SRC}/${file}" text)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  set(lines "")
  foreach(pattern IN ITEMS "${goods}" "${arrays}" "${steps}" "${days}")
    string(REGEX MATCHALL "[^\n]*${pattern}[^\n]*" matched "${text}")
    list(APPEND lines ${matched})
  endforeach()
  list(REMOVE_DUPLICATES lines)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND found "${file}: ${line}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" report)
  string(REPLACE "${semicolon}" ";" report "${report}")
  string(REPLACE "${open}" "[" report "${report}")
  string(REPLACE "${close}" "]" report "${report}")
  message(FATAL_ERROR "the goods count or the steps of a day declared again (use database/GameNumbers.h, "
                      "Database::GameDate):\n${report}")
endif()
