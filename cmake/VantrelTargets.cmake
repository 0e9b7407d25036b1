include(GoogleTest)

# vantrel_library(<folder> [DEPS targets...])
# One static library per source folder: every .cpp/.c under <folder>/, recursively, except in
# sub-folders that have a CMakeLists.txt of their own (those are libraries of their own, e.g.
# engine/base -> vantrel_engine_base). Headers are included from the project root:
# #include "common/vantrel_error.hpp".
function(vantrel_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(root "${CMAKE_SOURCE_DIR}/${folder}")
  file(GLOB_RECURSE all_srcs CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.c")
  file(GLOB_RECURSE sub_lists CONFIGURE_DEPENDS "${root}/*/CMakeLists.txt")
  set(srcs "")
  foreach(src IN LISTS all_srcs)
    set(keep TRUE)
    foreach(sub IN LISTS sub_lists)
      get_filename_component(subdir "${sub}" DIRECTORY)
      string(FIND "${src}" "${subdir}/" pos)
      if(pos EQUAL 0)
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND srcs "${src}")
    endif()
  endforeach()
  set(target vantrel_${folder})
  string(REPLACE "/" "_" target "${target}")
  if(srcs)
    if(SANITIZE OR FUZZ)
      # The sanitizer and fuzzing builds compile only what their programs need.
      add_library(${target} STATIC EXCLUDE_FROM_ALL ${srcs})
    else()
      add_library(${target} STATIC ${srcs})
    endif()
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vantrel_test(<name> [SANITIZE] [THREAD] [SOURCES files...] [DEPS targets...])
# A GoogleTest program; by default every .cpp in the calling directory.
# SANITIZE marks programs (parsers, decoders, readers) that also run in the sanitizer build;
# the sanitizer build builds and runs only those.
# THREAD marks programs of code that threads share; the thread-sanitizer build (SANITIZE=thread)
# builds and runs only those, under the label `thread`.
function(vantrel_test name)
  cmake_parse_arguments(ARG "SANITIZE;THREAD" "" "DEPS;SOURCES" ${ARGN})
  if(SANITIZE MATCHES "thread")
    if(NOT ARG_THREAD)
      return()
    endif()
  elseif(SANITIZE AND NOT ARG_SANITIZE)
    return()
  endif()
  # The fuzzing build runs its fuzz targets only.
  if(FUZZ)
    return()
  endif()
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VANTREL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # One label only: a list would be split into separate property arguments.
  set(labels unit)
  if(SANITIZE MATCHES "thread")
    set(labels thread)
  elseif(ARG_SANITIZE)
    set(labels sanitize)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "PYTHON3=${Python3_EXECUTABLE}" LABELS "${labels}")
endfunction()

# vantrel_bench(<name> <source> [DEPS targets...])
function(vantrel_bench name source)
  if(SANITIZE)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Fuzzing (-DFUZZ=ON, clang only): the whole build is instrumented for coverage and runs under the
# address and undefined-behaviour sanitizers; only the fuzz targets are built and run (`make
# test-fuzz`), the unit tests and benchmarks belong to the other builds.
set(VANTREL_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under ctest")
if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# vantrel_fuzz(<name> <source> [DEPS targets...])
# A libFuzzer target, built only when FUZZ is on. Its ctest test (label `fuzz`) runs it for
# VANTREL_FUZZ_SECONDS over the seed corpus tests/fuzz/corpus/<name>/ (new inputs go to the build
# directory, never into the tree), with the dictionary tests/fuzz/<name>.dict when there is one.
# A crash, a sanitizer report or a leak fails the test and leaves the input as
# <build>/.../<name>-crash-*.
function(vantrel_fuzz name source)
  if(NOT FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name})

  set(seeds "${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
  file(MAKE_DIRECTORY "${work}")
  set(options -max_total_time=${VANTREL_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-)
  set(dict "${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.dict")
  if(EXISTS "${dict}")
    list(APPEND options -dict=${dict})
  endif()
  add_test(NAME fuzz.${name} COMMAND ${name} ${options} "${work}" "${seeds}")
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()
