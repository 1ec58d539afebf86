# Script mode: cmake/PublicHeaders.cmake on planted trees. A public header that includes another
# public one is copied with the include naming it beside itself; one that includes a header not
# on the list, or two public headers of one name, fail with the header named.
#   -DSOURCE=<source tree> -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.20)

set(script ${SOURCE}/cmake/PublicHeaders.cmake)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/tree/src/engine/Face.h "#pragma once\n#include \"base/Seam.h\"\n#include <vector>\nint f(); // a; b\n")
file(WRITE ${WORK}/tree/src/base/Seam.h "#pragma once\n\n#include \"base/Inside.h\"\n")
file(WRITE ${WORK}/tree/src/base/Inside.h "#pragma once\n")
file(WRITE ${WORK}/tree/src/other/Seam.h "#pragma once\n")

# Runs the script on the headers; `expect` is "ok" or the text its failure must show.
function(check name expect)
  string(REPLACE ";" "|" headers "${ARGN}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DOUT=${WORK}/${name} -DSOURCE=${WORK}/tree "-DHEADERS=${headers}"
                  -P ${script} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\n]+" " " out "${out}")
  if(expect STREQUAL "ok")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${name}: refused a public face:\n${out}")
    endif()
  else()
    string(FIND "${out}" "${expect}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      message(FATAL_ERROR "${name}: expected a failure with \"${expect}\", got ${status}:\n${out}")
    endif()
  endif()
endfunction()

check(whole ok src/engine/Face.h src/base/Seam.h src/base/Inside.h)
file(READ ${WORK}/whole/quarnel/Face.h face)
if(NOT face STREQUAL "#pragma once\n#include \"Seam.h\"\n#include <vector>\nint f(); // a; b\n")
  message(FATAL_ERROR "Face.h copied as:\n${face}")
endif()
file(READ ${WORK}/whole/quarnel/Seam.h seam)
if(NOT seam STREQUAL "#pragma once\n\n#include \"Inside.h\"\n")
  message(FATAL_ERROR "Seam.h copied as:\n${seam}")
endif()

check(private "src/base/Seam.h: the public header includes \"base/Inside.h\", which is not public"
      src/engine/Face.h src/base/Seam.h)
# The same name in another folder is not the header that was included.
check(elsewhere "the public header includes \"base/Seam.h\", which is not public" src/engine/Face.h src/other/Seam.h)
check(twice "two public headers are named Seam.h" src/base/Seam.h src/other/Seam.h src/base/Inside.h)
message(STATUS "public headers: every case as expected")
