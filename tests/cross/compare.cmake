# One comparison of the cross build with the native one (tests/cross/CMakeLists.txt), run by CTest
# with cmake -P. WHAT=level: the two Map.dat files CROSS and NATIVE. WHAT=view: the headless
# screenshot of the view SCRIPT rendered from LEVEL by the native program NATIVE and by the cross
# program CROSS under EMULATOR, both written to OUT.
if(WHAT STREQUAL "level")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CROSS} ${NATIVE} RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "demo level: the cross compiler's ${CROSS} differs from the native ${NATIVE}")
  endif()
  message(STATUS "demo level: the same bytes from both compilers")
  return()
endif()

file(MAKE_DIRECTORY ${OUT})
set(native_png ${OUT}/${VIEW}-native.png)
set(cross_png ${OUT}/${VIEW}-cross.png)
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
foreach(side native cross)
  if(side STREQUAL "native")
    set(command ${NATIVE})
  else()
    set(command ${emulator} ${CROSS})
  endif()
  execute_process(COMMAND ${command} --headless --input ${SCRIPT} --screenshot ${${side}_png} ${LEVEL}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "view ${VIEW}: the ${side} program failed (${status}): ${errors}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${cross_png} ${native_png} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "view ${VIEW}: the cross program's screenshot differs from the native one "
                      "(${cross_png}, ${native_png})")
endif()
message(STATUS "view ${VIEW}: the same bytes from both programs")
