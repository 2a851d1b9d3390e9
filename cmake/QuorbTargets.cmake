# Shared compile settings and the helpers every module uses to declare its targets.
add_library(quorb_options INTERFACE)
target_compile_options(quorb_options INTERFACE -Wall -Wextra -Wpedantic)
target_include_directories(quorb_options INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # libstdc++ 12 only offers std::expected when the compiler claims C++20 concepts in full;
  # clang 16 implements what <expected> needs but still reports the older value.
  target_compile_options(quorb_options INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L> -Wno-macro-redefined)
endif()

if(QUORB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUORB_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Every test program of a debug build carries the debug information of most of the program;
# compressed, in the objects as well as the programs, the build folder takes a fraction of the
# disk. The sanitizer build keeps line tables only (its preset), which is all its reports need.
if(NOT QUORB_FUZZ)
  add_compile_options($<$<CONFIG:Debug>:-gz=zlib>)
  add_link_options($<$<CONFIG:Debug>:-Wl,--compress-debug-sections=zlib>)
endif()

include(GoogleTest)

# quorb_library(NAME SOURCES... [LIBS ...]): a module's static library.
function(quorb_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC quorb_options ${ARG_LIBS})
endfunction()

# quorb_test(NAME SOURCES... [LIBS ...] [LABELS ...] [ENV ...]): a GoogleTest program whose
# cases become CTest tests. Label "unit" is what the sanitizer run executes.
function(quorb_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(QUORB_FUZZ)
    return()
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quorb_options GTest::gmock GTest::gtest_main ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    QUORB_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUORB_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENV}")
endfunction()

# quorb_fuzzer(NAME SOURCES... [LIBS ...]): a libFuzzer target, built only by the fuzz preset.
function(quorb_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QUORB_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quorb_options ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# quorb_bench(NAME SOURCES... [LIBS ...]): a Google Benchmark program, built, run by hand.
function(quorb_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QUORB_BENCH OR QUORB_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quorb_options benchmark::benchmark_main ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE QUORB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# quorb_module(NAME [DIRS subdir...] [LIBS ...] [TEST_LIBS ...] [TEST_DIR dir]): the common
# shape of a module folder. Its library is every .cpp in the folder (and in DIRS), main.cpp
# excepted; every tests/unit/<TEST_DIR>/*_test.cpp becomes one test program linked against it.
function(quorb_module name)
  cmake_parse_arguments(ARG "" "TEST_DIR" "DIRS;LIBS;TEST_LIBS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(d IN LISTS ARG_DIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    quorb_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE quorb_options ${ARG_LIBS})
  endif()
  if(NOT ARG_TEST_DIR)
    get_filename_component(ARG_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/${ARG_TEST_DIR}/*_test.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(tname ${t} NAME_WE)
    quorb_test(${ARG_TEST_DIR}_${tname} SOURCES ${t} LIBS ${name} ${ARG_TEST_LIBS})
  endforeach()
endfunction()
