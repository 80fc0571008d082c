# The resource generator, a host tool, and the catalogue source it writes into
# the build tree (SFX_GENERATED_RESOURCES), which both builds compile.
add_executable(sfxresgen
  ${CMAKE_CURRENT_LIST_DIR}/resgen.cc
  ${CMAKE_CURRENT_LIST_DIR}/dialog_template.cc
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.cc)
target_include_directories(sfxresgen PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(sfxresgen PRIVATE ZLIB::ZLIB)

set(SFX_GENERATED_RESOURCES ${CMAKE_BINARY_DIR}/gen/compressed_resources.cc)
add_custom_command(OUTPUT ${SFX_GENERATED_RESOURCES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gen
  COMMAND sfxresgen ${CMAKE_CURRENT_LIST_DIR}/messages.txt
          ${SFX_GENERATED_RESOURCES}
  DEPENDS sfxresgen ${CMAKE_CURRENT_LIST_DIR}/messages.txt
  COMMENT "Compressing the message catalogue and dialog templates"
  VERBATIM)
add_custom_target(sfx_resources DEPENDS ${SFX_GENERATED_RESOURCES})

# The generator's refusals: malformed texts and catalogues that would not fit.
add_test(NAME resgen_checks
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/resgen_test.py
          $<TARGET_FILE:sfxresgen> ${CMAKE_CURRENT_LIST_DIR}/messages.txt)
