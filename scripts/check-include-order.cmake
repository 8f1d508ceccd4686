# Checks the include order of the source folders against the folder map of
# ARCHITECTURE.md.
#
#   cmake -DSOURCE_DIR=<tree> -P scripts/check-include-order.cmake
#
# The map is the table whose rows start with a folder `src/NAME`; its last
# column names the folders the row builds on. A folder may include itself, the
# folders of its row and, transitively, what those build on. The check fails
# when a row names a folder that is not above it (the order would have a
# cycle), when a source folder has no row, and on every `#include "F/..."`
# under src/ whose folder F is a source folder outside that set. Includes
# without a folder (the public header) are not checked.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  set(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/..")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(map_file "${SOURCE_DIR}/ARCHITECTURE.md")
if(NOT EXISTS "${map_file}")
  message(FATAL_ERROR "no folder map: ${map_file} is missing")
endif()

set(errors "")
set(folders "")
# Read as text: a semicolon in a row must not split it as a CMake list would.
file(READ "${map_file}" text)
string(REPLACE ";" "," text "${text}")
string(REPLACE "\n" ";" lines "${text}")
foreach(row IN LISTS lines)
  if(NOT row MATCHES "^\\| `src/[A-Za-z0-9_]+` \\|")
    continue()
  endif()
  if(NOT row MATCHES "^\\| `src/([A-Za-z0-9_]+)` \\|.*\\|([^|]*)\\|[ \t]*$")
    list(APPEND errors "unreadable row of the folder map: ${row}")
    continue()
  endif()
  set(folder "${CMAKE_MATCH_1}")
  set(cell "${CMAKE_MATCH_2}")
  if(folder IN_LIST folders)
    list(APPEND errors "folder ${folder} has two rows in the folder map")
    continue()
  endif()
  string(REGEX MATCHALL "`[A-Za-z0-9_]+`" named "${cell}")
  set(allowed "")
  foreach(name IN LISTS named)
    string(REPLACE "`" "" name "${name}")
    if(NOT name IN_LIST folders)
      list(APPEND errors
        "folder ${folder} builds on ${name}, which is not above it in the folder map")
      continue()
    endif()
    list(APPEND allowed ${name} ${allowed_${name}})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(allowed_${folder} ${allowed})
  list(APPEND folders ${folder})
endforeach()
if(NOT folders)
  list(APPEND errors "the folder map of ${map_file} has no rows")
endif()

file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*")
set(sourcefolders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/src/${entry}")
    list(APPEND sourcefolders ${entry})
    if(NOT entry IN_LIST folders)
      list(APPEND errors "source folder src/${entry} has no row in the folder map")
    endif()
  endif()
endforeach()

set(checked 0)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src"
  "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.hpp" "${SOURCE_DIR}/src/*.c"
  "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.inc")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "^([^/]+)/")
    continue()
  endif()
  set(folder "${CMAKE_MATCH_1}")
  if(NOT folder IN_LIST folders)
    continue()  # reported above
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" lines
    REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" target "${line}")
    if(target STREQUAL folder OR NOT target IN_LIST sourcefolders)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(NOT target IN_LIST allowed_${folder})
      string(STRIP "${line}" line)
      list(APPEND errors "src/${source}: ${line}: ${folder} may not include ${target}")
    endif()
  endforeach()
endforeach()

if(errors)
  string(REPLACE ";" "\n  " text "${errors}")
  message(FATAL_ERROR "the folder order of ARCHITECTURE.md is broken:\n  ${text}")
endif()
list(LENGTH folders count)
message(STATUS "folder order kept: ${count} folders, ${checked} includes across folders")
