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
    if(SANITIZE)
      # The sanitizer build compiles only what its test programs need.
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

# vantrel_test(<name> [SANITIZE] [SOURCES files...] [DEPS targets...])
# A GoogleTest program; by default every .cpp in the calling directory.
# SANITIZE marks programs (parsers, decoders, readers) that also run in the sanitizer build;
# the sanitizer build builds and runs only those.
function(vantrel_test name)
  cmake_parse_arguments(ARG "SANITIZE" "" "DEPS;SOURCES" ${ARGN})
  if(SANITIZE AND NOT ARG_SANITIZE)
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
  if(ARG_SANITIZE)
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
