# Script mode: installs BUILD into WORK/stage, builds examples/embed against it, runs the headless
# example and quarnel --headless on the installed demo source and compares their PNGs byte for byte.
#   -DBUILD=<build tree> -DSOURCE=<source tree> -DWORK=<scratch folder> -DGENERATOR=<...> -DCXX=<compiler>
cmake_minimum_required(VERSION 3.20)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
  message(STATUS "${what}: done")
endfunction()

set(prefix /opt/quarnel)
set(stage ${WORK}/stage)
set(tree ${stage}${prefix})
file(REMOVE_RECURSE ${WORK})

run("install into ${stage}" ${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

# Only the installed tree: no package registry, no path into the sources, warnings are errors.
run("configure the examples" ${CMAKE_COMMAND} -S ${SOURCE}/examples/embed -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${tree}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror")
run("build the examples" ${CMAKE_COMMAND} --build ${WORK}/build -j 2)
foreach(example quarnel-embed-headless quarnel-embed-window)
  if(NOT EXISTS ${WORK}/build/${example})
    message(FATAL_ERROR "${example} was not built")
  endif()
endforeach()
file(READ ${WORK}/build/compile_commands.json commands)
foreach(inside ${SOURCE}/src ${SOURCE}/tools ${BUILD}/include)
  string(FIND "${commands}" "${inside}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the examples were compiled with ${inside}:\n${commands}")
  endif()
endforeach()

# The headless example runs on the installed shared library and needs nothing of SDL or X.
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${WORK}/build/quarnel-embed-headless
     RESOLVED_DEPENDENCIES_VAR libraries UNRESOLVED_DEPENDENCIES_VAR missing)
if(missing)
  message(FATAL_ERROR "the headless example's libraries are not all found: ${missing}")
endif()
list(FILTER libraries INCLUDE REGEX "libquarnel|SDL|libX11")
get_filename_component(installed ${tree}/lib REALPATH)
if(NOT libraries MATCHES "^${installed}/libquarnel\\.so[^;]*$")
  message(FATAL_ERROR "the headless example links ${libraries}, not the installed libquarnel alone")
endif()

set(level ${tree}/share/quarnel/levels/demo/demo.toml)
run("the headless example" ${WORK}/build/quarnel-embed-headless ${level} ${WORK}/embedded.png)
run("quarnel --headless" ${tree}/bin/quarnel --headless --frames 200 --input ${SOURCE}/tests/embed/headless-path.txt
    --screenshot ${WORK}/program.png ${level})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/embedded.png ${WORK}/program.png
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the headless example's picture differs from quarnel --headless's: "
                      "${WORK}/embedded.png, ${WORK}/program.png")
endif()
message(STATUS "the pictures are the same")
