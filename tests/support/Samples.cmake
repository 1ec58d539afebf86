# The sample levels (the fuzzer's seeds, the soak's courses, the raster's test levels) with the
# writer's fixtures they build on, without GoogleTest, for the programs that write them too. Both
# the suite and the fuzzing build (which adds tests/fuzz alone) include this file.
if(NOT TARGET quarnel_samples)
  add_library(quarnel_samples STATIC ${CMAKE_CURRENT_LIST_DIR}/SampleLevels.cpp ${CMAKE_CURRENT_LIST_DIR}/TestLevels.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/HostileLevels.cpp)
  target_include_directories(quarnel_samples PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(quarnel_samples PUBLIC quarnel quarnel_levelfile)
  quarnel_target_options(quarnel_samples)
endif()
