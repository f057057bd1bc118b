# Helpers shared by every module's CMakeLists.txt.

# Strict warnings for our own code only; dependencies are included as SYSTEM.
# They are errors in Debug builds, which every test run uses. Optimised builds
# keep them as warnings: g++'s flow analysis at -O3 reports false positives
# (null dereferences, overlapping copies) that must not stop a player's build.
function(forgefall_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    $<$<CONFIG:Debug>:-Werror>)
endfunction()

# forgefall_library(NAME SOURCES... [DEPS targets...])
# A static library of our own with src/ as its include root.
function(forgefall_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  forgefall_warnings(${name})
endfunction()

# forgefall_test(NAME SOURCES... DEPS targets... [GL])
# A GoogleTest executable whose cases are registered with CTest one by one.
# Plain tests carry the label "unit" and run again in the sanitizer build; GL
# tests create a context, and Mesa leaks from a module it unloads, so they run
# without leak detection.
function(forgefall_test name)
  cmake_parse_arguments(ARG "GL;E2E" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/TestEnvironment.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  forgefall_warnings(${name})
  set(labels unit)
  if(ARG_GL)
    set(labels gl)
  endif()
  if(ARG_E2E)
    set(labels e2e)
  endif()
  # One environment variable only: gtest_discover_tests drops all but the
  # first entry of a list. The display driver comes from TestEnvironment.cpp
  # and GL tests set their own sanitizer options.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS "${labels}" ENVIRONMENT "FORGEFALL_DATA_DIR=${PROJECT_SOURCE_DIR}/data")
endfunction()

# forgefall_bench(NAME SOURCES... DEPS targets...)
function(forgefall_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  forgefall_warnings(${name})
endfunction()

# Adds every listed subdirectory that exists, so modules can land one at a time.
function(forgefall_add_existing)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
