# Windows helper programs of the end-to-end tests, built with the stub: each
# one static file, so that Wine needs nothing beside it.
function(sfx_add_wine_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Os)
  target_link_options(${name} PRIVATE -static -s)
endfunction()

# boxbot reads and presses another program's message boxes under Wine.
sfx_add_wine_program(boxbot ${CMAKE_CURRENT_LIST_DIR}/boxbot.cc)

# recorder writes the command line it was started with beside itself; the
# tests register it as the archiver that "Run Tarvex" starts.
sfx_add_wine_program(recorder WIN32 ${CMAKE_CURRENT_LIST_DIR}/recorder.cc)

# floppy changes the disk in a drive for the spanned-set tests.
sfx_add_wine_program(floppy ${CMAKE_CURRENT_LIST_DIR}/floppy.cc)

# planted.dll leaves a marker file beside itself when it is loaded; the tests
# put it beside the stub under the names of system DLLs.
add_library(planted SHARED ${CMAKE_CURRENT_LIST_DIR}/planted_dll.cc)
set_target_properties(planted PROPERTIES PREFIX "")
target_compile_options(planted PRIVATE -Wall -Wextra -Os)
target_link_options(planted PRIVATE -static -s)

# listnames prints the files below a folder as the wide calls name them.
sfx_add_wine_program(listnames ${CMAKE_CURRENT_LIST_DIR}/listnames.cc)

# installee stands in for the setup program of an installer-mode file: it
# exits with a given code, writes a file, or hands over to a lingering child.
sfx_add_wine_program(installee WIN32 ${CMAKE_CURRENT_LIST_DIR}/installee.cc)

# keeper holds the prefix's desktop and services up between the tests'
# programs (scripts/wine-env.sh starts it once).
sfx_add_wine_program(keeper WIN32 ${CMAKE_CURRENT_LIST_DIR}/keeper.cc)
