# The engine's libFuzzer targets (tools/fuzz/CMakeLists.txt): a sub-build with
# clang, made only when clang can link a libFuzzer program here, so that the
# host build goes on without them elsewhere. A bounded run of each target on
# its seed corpus is a test.
find_program(SFX_FUZZ_CLANGXX NAMES clang++ clang++-14)
if(SFX_FUZZ_CLANGXX AND NOT DEFINED SFX_FUZZ_LINKS)
  set(probe ${CMAKE_BINARY_DIR}/fuzz_probe)
  file(WRITE ${probe}.cc "#include <stddef.h>\n#include <stdint.h>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(COMMAND ${SFX_FUZZ_CLANGXX} -fsanitize=fuzzer,address,undefined
                          ${probe}.cc -o ${probe}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    set(SFX_FUZZ_LINKS ON CACHE BOOL "clang++ links libFuzzer programs")
  else()
    set(SFX_FUZZ_LINKS OFF CACHE BOOL "clang++ links libFuzzer programs")
  endif()
endif()
if(NOT SFX_FUZZ_LINKS)
  message(STATUS "Fuzz targets: not built (needs clang++ with libFuzzer)")
  return()
endif()

# Lists cross the command line with another separator.
string(REPLACE ";" "|" fuzz_engine_sources "${SFX_ENGINE_SOURCES}")
ExternalProject_Add(fuzzers
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/fuzz
  BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
  LIST_SEPARATOR |
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${SFX_FUZZ_CLANGXX}
             -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DSFX_ENGINE_SOURCES=${fuzz_engine_sources}
             -DSFX_GENERATED_RESOURCES=${SFX_GENERATED_RESOURCES}
             -DSFX_BIN_DIR=${SFX_BIN_DIR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  DEPENDS sfx_resources)

# Fixed seed and run count; new inputs stay in memory, so the seeds are
# never changed, and crashes land in <build>/fuzz. An input that runs for
# seconds is a walk that no longer moves forward: it fails as a timeout.
foreach(pair "fuzz_engine;archives" "fuzz_startup;images")
  list(GET pair 0 target)
  list(GET pair 1 corpus)
  add_test(NAME ${target}_runs
    COMMAND ${SFX_BIN_DIR}/${target} -runs=20000 -seed=1 -timeout=10
            -seed_inputs=@${CMAKE_BINARY_DIR}/fuzz/seeds/${corpus}/seeds.txt
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
