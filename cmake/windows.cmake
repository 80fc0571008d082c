# Windows side: the stub, and the engine tests against the real Win32 layer.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Debian's static zlib, never the DLL, with its unwind tables taken out:
# nothing in the stub unwinds, and they would cost 2 KB of image.
set(SFX_MINGW_ZLIB ${CMAKE_BINARY_DIR}/libz-stub.a)
add_custom_command(OUTPUT ${SFX_MINGW_ZLIB}
  COMMAND ${CMAKE_OBJCOPY} --remove-section=.eh_frame
          ${CMAKE_FIND_ROOT_PATH}/lib/libz.a ${SFX_MINGW_ZLIB}
  DEPENDS ${CMAKE_FIND_ROOT_PATH}/lib/libz.a)
add_custom_target(stub_zlib DEPENDS ${SFX_MINGW_ZLIB})

# windres, for the stub's application manifest.
enable_language(RC)

# The stub: no C runtime start-up, no exceptions or RTTI, msvcrt as the only
# C runtime, unused sections dropped.
set(SFX_STUB_SOURCES
  stub/shell/entry.cc
  stub/payload/own_config_block.cc
  stub/platform/files_win32.cc
  stub/ui/busy_loop.cc
  stub/ui/dialog_support.cc
  stub/ui/folder_selection.cc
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
add_executable(sfxstub WIN32 ${SFX_ENGINE_SOURCES} ${SFX_STUB_SOURCES}
               ${SFX_GENERATED_RESOURCES})
target_include_directories(sfxstub PRIVATE ${CMAKE_SOURCE_DIR}/stub)
# Zero-filled globals stay in .bss: -fdata-sections would give each its own
# initialised section and bytes in the file.
target_compile_options(sfxstub PRIVATE -Os -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections
  -fno-stack-protector -fno-ident -Wall -Wextra)
target_link_options(sfxstub PRIVATE -nostdlib -nostartfiles -mwindows -s
  -Wl,--gc-sections -Wl,-e,_ProcessEntry@0 -Wl,--enable-stdcall-fixup)
add_dependencies(sfxstub stub_zlib)
target_link_libraries(sfxstub PRIVATE ${SFX_MINGW_ZLIB} msvcrt kernel32 user32
  gdi32 advapi32 gcc)
add_custom_command(TARGET sfxstub POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_stub.py
          $<TARGET_FILE:sfxstub>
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
  ${CMAKE_SOURCE_DIR}/stub/platform/ui_scripted.cc
  ${CMAKE_SOURCE_DIR}/stub/ui/meter.cc
  ${CMAKE_SOURCE_DIR}/stub/ui/progress_text.cc)
target_include_directories(engine_tests PRIVATE ${CMAKE_SOURCE_DIR}/stub
                                                ${CMAKE_SOURCE_DIR})
add_dependencies(engine_tests stub_zlib)
target_link_libraries(engine_tests gtest_main ${SFX_MINGW_ZLIB} gdi32)
target_link_options(engine_tests PRIVATE -static)

include(${CMAKE_SOURCE_DIR}/tests/wine/wine_programs.cmake OPTIONAL)
