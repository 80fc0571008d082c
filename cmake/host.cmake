# Host side: tools, host tests, and the Windows sub-build.
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(ExternalProject)
enable_testing()

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
add_compile_options(-Wall -Wextra)

# The resource generator and the generated catalogue (SFX_GENERATED_RESOURCES).
include(${CMAKE_SOURCE_DIR}/stub/resources/resources.cmake)

set(SFX_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer
                 -fno-sanitize-recover=undefined)

# The engine as the host tools use it (optimised), with the POSIX file layer
# and the scripted user interface.
function(sfx_add_engine name)
  add_library(${name} STATIC ${SFX_ENGINE_SOURCES} ${SFX_GENERATED_RESOURCES}
    ${CMAKE_SOURCE_DIR}/stub/platform/files_posix.cc
    ${CMAKE_SOURCE_DIR}/stub/platform/memory_posix.cc
    ${CMAKE_SOURCE_DIR}/stub/platform/processor_posix.cc
    ${CMAKE_SOURCE_DIR}/stub/platform/ui_scripted.cc)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/stub)
  target_link_libraries(${name} PUBLIC ZLIB::ZLIB)
  add_dependencies(${name} sfx_resources)
endfunction()
sfx_add_engine(sfx_engine)
sfx_add_engine(sfx_engine_checked)
target_compile_options(sfx_engine_checked PUBLIC ${SFX_SANITIZE})
target_link_options(sfx_engine_checked PUBLIC ${SFX_SANITIZE})

add_executable(sfxengine ${CMAKE_SOURCE_DIR}/tools/sfxengine.cc)
target_link_libraries(sfxengine sfx_engine)

include(${CMAKE_SOURCE_DIR}/builder/builder.cmake)

# Host unit tests, under AddressSanitizer and UBSan; the Win32 user
# interface's own run under Wine only.
list(FILTER SFX_ENGINE_TESTS EXCLUDE REGEX "_win32_test\\.cc$")
add_executable(engine_tests ${SFX_ENGINE_TESTS} ${SFX_TEST_SUPPORT})
target_include_directories(engine_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(engine_tests sfx_engine_checked GTest::gtest_main)
add_test(NAME host_engine_tests COMMAND engine_tests)

# The stub's and the builder's name checks, held to each other.
add_executable(name_rules_tests
  ${CMAKE_SOURCE_DIR}/tests/host/reserved_names_test.cc)
target_link_libraries(name_rules_tests sfx_builder sfx_engine GTest::gtest_main)
add_test(NAME name_rules_tests COMMAND name_rules_tests)

# The stub's folders keep their layers: no cycle, no unexplained include up.
add_test(NAME stub_layers
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers.py
          ${CMAKE_SOURCE_DIR}/stub)

# The shell scripts pass shellcheck (following what they source).
file(GLOB SFX_SHELL_SCRIPTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/scripts/*.sh ${CMAKE_SOURCE_DIR}/bench/*.sh)
add_test(NAME shellcheck
  COMMAND shellcheck -x ${CMAKE_SOURCE_DIR}/project.sh ${SFX_SHELL_SCRIPTS}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

# The libFuzzer targets, when clang can build them.
include(${CMAKE_SOURCE_DIR}/tools/fuzz.cmake)

# The Windows side: the stub and the Windows-side tests.
ExternalProject_Add(windows
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/windows
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-i686.cmake
             -DCMAKE_BUILD_TYPE=MinSizeRel
             -DSFX_BIN_DIR=${SFX_BIN_DIR}
             -DSFX_GENERATED_RESOURCES=${SFX_GENERATED_RESOURCES}
             -DPython3_EXECUTABLE=${Python3_EXECUTABLE}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  DEPENDS sfx_resources)

# The builder for Windows (cmake/windows_builder.cmake): mksfx.exe beside
# the stub.
ExternalProject_Add(windows_builder
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/windows-builder
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-x86_64.cmake
             -DCMAKE_BUILD_TYPE=Release
             -DSFX_WINDOWS_BUILDER=ON
             -DSFX_BIN_DIR=${SFX_BIN_DIR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  DEPENDS windows)

set(SFX_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
add_test(NAME wine_engine_tests
  COMMAND ${SFX_WINE_RUN} ${SFX_BIN_DIR}/engine_tests.exe)

include(${CMAKE_SOURCE_DIR}/tests/e2e/e2e.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/cmake/package.cmake)
