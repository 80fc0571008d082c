# Windows helper programs of the end-to-end tests, built with the stub.
# boxbot reads and presses another program's message boxes under Wine.
add_executable(boxbot ${CMAKE_CURRENT_LIST_DIR}/boxbot.cc)
target_compile_options(boxbot PRIVATE -Wall -Wextra -Os)
target_link_options(boxbot PRIVATE -static -s)

# recorder writes the command line it was started with beside itself; the
# tests register it as the archiver that "Run Tarvex" starts.
add_executable(recorder WIN32 ${CMAKE_CURRENT_LIST_DIR}/recorder.cc)
target_compile_options(recorder PRIVATE -Wall -Wextra -Os)
target_link_options(recorder PRIVATE -static -s)

# floppy changes the disk in a drive for the spanned-set tests.
add_executable(floppy ${CMAKE_CURRENT_LIST_DIR}/floppy.cc)
target_compile_options(floppy PRIVATE -Wall -Wextra -Os)
target_link_options(floppy PRIVATE -static -s)

# planted.dll leaves a marker file beside itself when it is loaded; the tests
# put it beside the stub under the names of system DLLs.
add_library(planted SHARED ${CMAKE_CURRENT_LIST_DIR}/planted_dll.cc)
set_target_properties(planted PROPERTIES PREFIX "")
target_compile_options(planted PRIVATE -Wall -Wextra -Os)
target_link_options(planted PRIVATE -static -s)

# listnames prints the files below a folder as the wide calls name them.
add_executable(listnames ${CMAKE_CURRENT_LIST_DIR}/listnames.cc)
target_compile_options(listnames PRIVATE -Wall -Wextra -Os)
target_link_options(listnames PRIVATE -static -s)

# installee stands in for the setup program of an installer-mode file: it
# exits with a given code, writes a file, or hands over to a lingering child.
add_executable(installee WIN32 ${CMAKE_CURRENT_LIST_DIR}/installee.cc)
target_compile_options(installee PRIVATE -Wall -Wextra -Os)
target_link_options(installee PRIVATE -static -s)
