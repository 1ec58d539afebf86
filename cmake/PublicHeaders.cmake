# Script mode (cmake -P): copies the engine's public headers into OUT/quarnel/, flat, each include
# of another public header rewritten to name it beside itself. A quoted include of any other header
# of the project fails the build: the public face must not drag the engine's insides in.
#   -DOUT=<folder> -DSOURCE=<source tree> -DHEADERS=<paths relative to SOURCE, separated by |>
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" HEADERS "${HEADERS}")

# Each header as the project's code includes it (its path below src/ or tools/), and its name.
set(public_paths "")
set(public_names "")
foreach(header IN LISTS HEADERS)
  get_filename_component(name "${header}" NAME)
  if(name IN_LIST public_names)
    message(FATAL_ERROR "two public headers are named ${name}")
  endif()
  list(APPEND public_names "${name}")
  string(REGEX MATCH "^[^/]+/(.*)$" path "${header}")
  list(APPEND public_paths "${CMAKE_MATCH_1}")
endforeach()

file(MAKE_DIRECTORY "${OUT}/quarnel")
foreach(header IN LISTS HEADERS)
  get_filename_component(name "${header}" NAME)
  file(READ "${SOURCE}/${header}" text)
  string(REGEX MATCHALL "#[ \t]*include[ \t]+\"[^\"]+\"" includes "${text}")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE ".*\"([^\"]+)\"" "\\1" path "${include}")
    if(NOT path IN_LIST public_paths)
      message(FATAL_ERROR "${header}: the public header includes \"${path}\", which is not public")
    endif()
  endforeach()
  string(REGEX REPLACE "(#[ \t]*include[ \t]+\")[^\"]*/([^\"/]+\")" "\\1\\2" text "${text}")
  # Only a changed header is written again, so that what includes it is not rebuilt for nothing.
  set(target "${OUT}/quarnel/${name}")
  set(old "")
  if(EXISTS "${target}")
    file(READ "${target}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${target}" "${text}")
  endif()
endforeach()
