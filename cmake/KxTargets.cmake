# Targets of the tree: libraries and test programs, built in unity batches, the test programs
# with one shared precompiled header. On 2 cores the unity batches more than halve a full build;
# the precompiled header saves a further sixth of the g++ build and pays nothing for the libraries
# once they are batched, so they have none.

option(KX_PCH "Build the test programs with one shared precompiled header" ON)
option(KX_UNITY "Build libraries and test programs in unity batches (several sources in one translation unit)" ON)

# GoogleTest and the heavy standard headers tests include. Only standard headers besides: the
# precompiled header is seen by every source of every test program.
set(KX_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <string_view> <thread> <vector>)

# kx_test_pch(DATA_DIR_DEFINITION): the object library that only builds the precompiled header of the test programs,
# with their flags (position independent as a program, their include folders and definitions),
# so that the header stays valid for each of them.
function(kx_test_pch data_dir)
  set(stub ${PROJECT_BINARY_DIR}/kx_test_pch.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Compiles the precompiled header of the test programs.\n")
  endif()
  add_library(kx_test_pch OBJECT ${stub})
  target_link_libraries(kx_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_include_directories(kx_test_pch PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(kx_test_pch PRIVATE ${data_dir})
  target_precompile_headers(kx_test_pch PRIVATE ${KX_TEST_PCH_HEADERS})
  target_compile_options(kx_test_pch PRIVATE ${KX_TEST_CODE_OPTIONS})
  if(CMAKE_POSITION_INDEPENDENT_CODE)
    set_target_properties(kx_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(kx_test_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
endfunction()

# kx_unity(TARGET NO_UNITY...): builds TARGET's sources in batches, one translation unit each,
# except the sources named (paths relative to the current folder).
function(kx_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  foreach(source ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${source})
      message(WARNING "${target}: ${source} is kept out of the unity batches but is not there (renamed?)")
    endif()
  endforeach()
  if(ARGN)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ takes every source of a batch but the first for a header, and a class that derives from
    # one in an anonymous namespace (a test fixture) is only suspicious in a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# kx_library(NAME [PUBLIC] DEPS... [PRIVATE DEPS...] [NO_UNITY SOURCES...]): a static library of
# every .cpp in the current folder and its subfolders, with the repository root as include root.
# PUBLIC deps are those its headers need (other libraries of the tree); PRIVATE ones only its
# sources use (host libraries such as Threads or dl), and they still reach the programs that link
# it. NO_UNITY names sources (relative to the folder) compiled on their own in a unity build,
# because a name in their anonymous namespace is also defined by another source of the library.
function(kx_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE;NO_UNITY")
  set(public ${arg_UNPARSED_ARGUMENTS} ${arg_PUBLIC})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A library whose sources are still to come: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(public)
      target_link_libraries(${name} INTERFACE ${public})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(public)
    target_link_libraries(${name} PUBLIC ${public})
  endif()
  if(arg_PRIVATE)
    target_link_libraries(${name} PRIVATE ${arg_PRIVATE})
  endif()
  if(KX_UNITY)
    kx_unity(${name} ${arg_NO_UNITY})
  endif()
endfunction()

# kx_test(NAME FOLDER DEPS... [NO_UNITY SOURCES...]): one GoogleTest program of every .cpp in
# FOLDER. NO_UNITY names sources (relative to FOLDER) kept out of the unity build, as in kx_library.
function(kx_test name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "NO_UNITY")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(data_dir KX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  if(KX_PCH AND NOT TARGET kx_test_pch)
    kx_test_pch(${data_dir})
  endif()
  add_executable(${name} ${sources})
  set_property(GLOBAL APPEND PROPERTY KX_TEST_PROGRAMS ${name})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${data_dir})
  target_compile_options(${name} PRIVATE ${KX_TEST_CODE_OPTIONS})
  if(KX_UNITY)
    list(TRANSFORM arg_NO_UNITY PREPEND ${folder}/)
    kx_unity(${name} ${arg_NO_UNITY})
  endif()
  if(KX_PCH)
    target_precompile_headers(${name} REUSE_FROM kx_test_pch)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ 12 loses the system-header mark of standard library code that comes from a
      # precompiled header, and then reports its known false bounds warnings about std::string's
      # inlined copies at -O2 (they stay quiet without the header, and clang checks these sources).
      target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
  endif()
  if(KX_TEST_SHARDS GREATER 0)
    # The program whole, its tests dealt out to KX_TEST_SHARDS processes: far fewer process starts
    # than one process a test, which a sanitizer build pays dearly for.
    math(EXPR last "${KX_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}/shard${shard} COMMAND ${name})
      set_tests_properties(${name}/shard${shard} PROPERTIES TIMEOUT 1200 ENVIRONMENT
        "KX_TEST_HELPERS=$<TARGET_FILE_DIR:${name}>;GTEST_TOTAL_SHARDS=${KX_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "KX_TEST_HELPERS=$<TARGET_FILE_DIR:${name}>" TIMEOUT 300)
  endif()
endfunction()
