# Windows side: the stub, and the engine tests against the real Win32 layer.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# zlib's raw inflate built from Debian's zlib source package, fetched once
# into the build folder: only the inflateBack sources, small, standalone
# (Z_SOLO: no C runtime, the caller gives the allocator; HAVE_MEMCPY: its
# window copies go through the stub's word-wise memcpy, not a byte loop of
# its own), no gzip wrapper, and the fixed Huffman tables built at the first
# fixed block instead of 2 KB of constants. No -fdata-sections here: those
# tables are zero-filled statics and would take bytes of the file.
execute_process(
  COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/fetch-zlib-source.sh ${CMAKE_BINARY_DIR}/zlib-src
  OUTPUT_VARIABLE SFX_ZLIB_DIR OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "could not fetch Debian's zlib source")
endif()
add_library(stub_zlib STATIC ${SFX_ZLIB_DIR}/infback.c ${SFX_ZLIB_DIR}/inftrees.c
  ${SFX_ZLIB_DIR}/inffast.c ${SFX_ZLIB_DIR}/zutil.c)
target_include_directories(stub_zlib PUBLIC ${SFX_ZLIB_DIR})
target_compile_definitions(stub_zlib PUBLIC Z_SOLO NO_GZIP PRIVATE BUILDFIXED HAVE_MEMCPY)
target_compile_options(stub_zlib PRIVATE -include string.h -Os -ffunction-sections
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fno-ident)
# The decoder's inner loop, where a run spends most of its time, is built for
# speed: about 500 bytes more, and a large file unzips some 7 % faster under
# Wine.
set_source_files_properties(${SFX_ZLIB_DIR}/inffast.c PROPERTIES COMPILE_OPTIONS -O2)

# windres, for the stub's application manifest.
enable_language(RC)

# The stub: no C runtime at all (its few memory and string primitives are
# its own), no exceptions or RTTI, unused sections dropped.
set(SFX_STUB_SOURCES
  stub/platform/c_primitives_win32.cc
  stub/platform/memory_win32.cc
  stub/platform/processor_win32.cc
  stub/shell/entry.cc
  stub/payload/own_config_block.cc
  stub/platform/files_win32.cc
  stub/ui/busy_loop.cc
  stub/ui/dialog_support.cc
  stub/ui/folder_selection.cc
  stub/ui/installer.cc
  stub/ui/launch.cc
  stub/ui/main_dialog.cc
  stub/ui/meter.cc
  stub/ui/password_dialog.cc
  stub/ui/progress_text.cc
  stub/ui/ui_win32.cc
  stub/resources/sfxstub.rc
)
list(TRANSFORM SFX_STUB_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
set_source_files_properties(${CMAKE_SOURCE_DIR}/stub/resources/sfxstub.rc
  PROPERTIES OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/stub/resources/sfxstub.manifest)
# gcc turns the primitives' own loops back into calls to them unless told not
# to.
set_source_files_properties(${CMAKE_SOURCE_DIR}/stub/platform/c_primitives_win32.cc
  PROPERTIES COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")
add_executable(sfxstub WIN32 ${SFX_ENGINE_SOURCES} ${SFX_STUB_SOURCES}
               ${SFX_GENERATED_RESOURCES})
target_include_directories(sfxstub PRIVATE ${CMAKE_SOURCE_DIR}/stub)
# Zero-filled globals stay in .bss: -fdata-sections would give each its own
# initialised section and bytes in the file. Link-time optimisation inlines
# and drops across modules (some 3.5 KB); the primitives keep their own
# options above, which the optimiser records per function.
target_compile_options(sfxstub PRIVATE -Os -flto -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections
  -fno-stack-protector -fno-ident -Wall -Wextra)
target_link_options(sfxstub PRIVATE -Os -flto -nostdlib -nostartfiles -mwindows -s
  -Wl,--gc-sections -Wl,-e,_ProcessEntry@0 -Wl,--enable-stdcall-fixup
  -Wl,-Map=${CMAKE_BINARY_DIR}/sfxstub.map)
target_link_libraries(sfxstub PRIVATE stub_zlib kernel32 user32 gdi32 advapi32
  gcc)
add_custom_command(TARGET sfxstub POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_stub.py
          $<TARGET_FILE:sfxstub> ${CMAKE_BINARY_DIR}/sfxstub.map
  VERBATIM)

# GoogleTest from Debian's sources, built for Windows.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

list(FILTER SFX_ENGINE_TESTS EXCLUDE REGEX "_host_test\\.cc$")
add_executable(engine_tests ${SFX_ENGINE_TESTS} ${SFX_TEST_SUPPORT}
  ${SFX_ENGINE_SOURCES} ${SFX_GENERATED_RESOURCES}
  ${CMAKE_SOURCE_DIR}/stub/platform/files_win32.cc
  ${CMAKE_SOURCE_DIR}/stub/platform/memory_win32.cc
  ${CMAKE_SOURCE_DIR}/stub/platform/processor_win32.cc
  ${CMAKE_SOURCE_DIR}/stub/platform/ui_scripted.cc
  ${CMAKE_SOURCE_DIR}/stub/ui/meter.cc
  ${CMAKE_SOURCE_DIR}/stub/ui/progress_text.cc)
target_include_directories(engine_tests PRIVATE ${CMAKE_SOURCE_DIR}/stub
                                                ${CMAKE_SOURCE_DIR})
# Debian's whole mingw zlib here: the test support deflates its fixtures.
target_link_libraries(engine_tests gtest_main ${CMAKE_FIND_ROOT_PATH}/lib/libz.a
                      gdi32)
target_link_options(engine_tests PRIVATE -static)

include(${CMAKE_SOURCE_DIR}/tests/wine/wine_programs.cmake OPTIONAL)
