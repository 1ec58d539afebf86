# The engine as a library for other programs: one archive (and, unless QUARNEL_SHARED_LIBRARY is
# off, one shared library) holding the engine, the level-file library, the level compiler and the
# level builder; the public headers in include/quarnel/; the CMake package (Quarnel::engine) and the
# pkg-config file. Everything else of the project stays private to it.
option(QUARNEL_SHARED_LIBRARY "Also build and install the engine as a shared library" ON)

find_package(Threads REQUIRED)
find_package(tomlplusplus REQUIRED)
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)

# What an embedder may include, and nothing it would drag in with it (see cmake/PublicHeaders.cmake).
set(QUARNEL_PUBLIC_HEADERS
  src/engine/Canvas3D.h
  src/engine/Action.h
  src/engine/FrameStatistics.h
  src/base/SingleInstance.h
  src/base/Clock.h
  src/base/TimeSource.h
  src/base/VirtualTimeSource.h
  src/base/Logging.h
  src/base/LogEntry.h
  src/host/LevelBuilder.h
)
set(QUARNEL_PUBLIC_INCLUDE ${CMAKE_BINARY_DIR}/include)
set(public_outputs "")
set(public_sources "")
foreach(header IN LISTS QUARNEL_PUBLIC_HEADERS)
  get_filename_component(name ${header} NAME)
  list(APPEND public_outputs ${QUARNEL_PUBLIC_INCLUDE}/quarnel/${name})
  list(APPEND public_sources ${PROJECT_SOURCE_DIR}/${header})
endforeach()
string(REPLACE ";" "|" public_list "${QUARNEL_PUBLIC_HEADERS}")
add_custom_command(
  OUTPUT ${public_outputs}
  COMMAND ${CMAKE_COMMAND} -DOUT=${QUARNEL_PUBLIC_INCLUDE} -DSOURCE=${PROJECT_SOURCE_DIR}
          "-DHEADERS=${public_list}" -P ${PROJECT_SOURCE_DIR}/cmake/PublicHeaders.cmake
  DEPENDS ${public_sources} ${PROJECT_SOURCE_DIR}/cmake/PublicHeaders.cmake
  COMMENT "Public headers"
  VERBATIM)
add_custom_target(quarnel_public_headers ALL DEPENDS ${public_outputs})

# The parts are compiled once, position-independent so that the shared library can hold them too
# (without semantic interposition, so the code stays what it is in the programs).
set(library_parts quarnel quarnel_levelfile quarnel_mapc quarnel_levelbuilder)
set(library_objects "")
foreach(part IN LISTS library_parts)
  set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${part} PRIVATE -fno-semantic-interposition)
  list(APPEND library_objects $<TARGET_OBJECTS:${part}>)
endforeach()

function(quarnel_library target type)
  add_library(${target} ${type} ${library_objects})
  add_dependencies(${target} quarnel_public_headers)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME quarnel
                        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${QUARNEL_PUBLIC_INCLUDE}>
                                                 $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} INTERFACE cxx_std_17)
  # The compiler's libraries: inside the shared library's links, the archive's users link them.
  target_link_libraries(${target} PRIVATE tomlplusplus::tomlplusplus Freetype::Freetype PNG::PNG Threads::Threads)
endfunction()

quarnel_library(quarnel_library_static STATIC)
set(library_targets quarnel_library_static)
if(QUARNEL_SHARED_LIBRARY)
  quarnel_library(quarnel_library_shared SHARED)
  set_target_properties(quarnel_library_shared PROPERTIES EXPORT_NAME engine VERSION ${PROJECT_VERSION}
                        SOVERSION ${PROJECT_VERSION_MAJOR})
  set_target_properties(quarnel_library_static PROPERTIES EXPORT_NAME engine_static)
  list(APPEND library_targets quarnel_library_shared)
else()
  set_target_properties(quarnel_library_static PROPERTIES EXPORT_NAME engine)
endif()

install(TARGETS ${library_targets} EXPORT QuarnelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${QUARNEL_PUBLIC_INCLUDE}/quarnel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

include(CMakePackageConfigHelpers)
set(QUARNEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quarnel)
install(EXPORT QuarnelTargets NAMESPACE Quarnel:: DESTINATION ${QUARNEL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuarnelConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/QuarnelConfig.cmake
                              INSTALL_DESTINATION ${QUARNEL_CMAKE_DIR}
                              PATH_VARS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/QuarnelConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/QuarnelConfig.cmake ${CMAKE_BINARY_DIR}/package/QuarnelConfigVersion.cmake
        DESTINATION ${QUARNEL_CMAKE_DIR})

# pkg-config: the prefix is found from the file's own place, so a tree moved or staged by DESTDIR
# still names itself.
set(QUARNEL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QUARNEL_PC_TO_PREFIX /prefix/${QUARNEL_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" QUARNEL_PC_TO_PREFIX "${QUARNEL_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quarnel.pc.in ${CMAKE_BINARY_DIR}/package/quarnel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/quarnel.pc DESTINATION ${QUARNEL_PKGCONFIG_DIR})
