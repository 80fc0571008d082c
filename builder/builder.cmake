# The builder: mksfx and its tests (host side only).
include(${CMAKE_SOURCE_DIR}/builder/sources.cmake)
add_library(sfx_builder STATIC ${SFX_BUILDER_SOURCES}
  ${CMAKE_SOURCE_DIR}/builder/host_os_posix.cc)
# "builder/..." for the builder's own headers, "payload/..." for the block
# layout it shares with the stub.
target_include_directories(sfx_builder PUBLIC ${CMAKE_SOURCE_DIR}
                                              ${CMAKE_SOURCE_DIR}/stub)
target_link_libraries(sfx_builder PUBLIC ZLIB::ZLIB)
target_compile_definitions(sfx_builder PRIVATE MKSFX_VERSION="${PROJECT_VERSION}")

add_executable(mksfx ${CMAKE_SOURCE_DIR}/builder/mksfx.cc)
target_link_libraries(mksfx sfx_builder)

file(GLOB SFX_BUILDER_TESTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/builder/*_test.cc)
add_executable(builder_tests ${SFX_BUILDER_TESTS}
  ${CMAKE_SOURCE_DIR}/builder/test_support.cc
  ${CMAKE_SOURCE_DIR}/tests/support/pe_headers.cc
  ${CMAKE_SOURCE_DIR}/tests/support/zip_writer.cc)
target_link_libraries(builder_tests sfx_builder GTest::gtest_main)
# The command-line tests run the real program; the build tests extract what
# they made with the host engine driver.
target_compile_definitions(builder_tests PRIVATE
  MKSFX_PATH="$<TARGET_FILE:mksfx>"
  SFXENGINE_PATH="$<TARGET_FILE:sfxengine>")
add_dependencies(builder_tests mksfx sfxengine)
add_test(NAME builder_tests COMMAND builder_tests)
