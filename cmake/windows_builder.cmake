# The builder for 64-bit Windows: mksfx.exe, one file that needs no DLL
# beyond the system's (the C++ runtime and zlib linked in), written beside
# the stub in the bin folder, so that it finds the stub as mksfx does.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
include(${CMAKE_SOURCE_DIR}/builder/sources.cmake)
add_executable(mksfx ${CMAKE_SOURCE_DIR}/builder/mksfx.cc ${SFX_BUILDER_SOURCES}
  ${CMAKE_SOURCE_DIR}/builder/host_os_windows.cc)
target_include_directories(mksfx PRIVATE ${CMAKE_SOURCE_DIR}
                                         ${CMAKE_SOURCE_DIR}/stub)
target_compile_options(mksfx PRIVATE -Wall -Wextra)
target_compile_definitions(mksfx PRIVATE MKSFX_VERSION="${PROJECT_VERSION}")
target_link_options(mksfx PRIVATE -static -s)
target_link_libraries(mksfx ZLIB::ZLIB shell32 bcrypt)

# The package for publishers on Windows: one folder with mksfx.exe, the stub
# and the README, as a .zip (`cpack` in this build folder).
install(TARGETS mksfx RUNTIME DESTINATION .)
install(FILES ${SFX_BIN_DIR}/sfxstub.exe ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION .)
set(CPACK_PACKAGE_NAME tarvex-sfx)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
