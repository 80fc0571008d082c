# End-to-end tests: every tests/e2e/test_*.py is a unittest module (standard
# library only), run with SFX_BIN_DIR naming the folder of the programs.
# Modules named test_wine_*.py run programs under Wine; they and the Wine
# engine tests (label "wine") use the prefixes and displays of the slots,
# which wine_shutdown ends after the last of them (SFX_WINE_SHARED=1 keeps a
# module from ending its own when it ends, as it does when run on its own).
file(GLOB SFX_E2E_MODULES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
foreach(module ${SFX_E2E_MODULES})
  get_filename_component(module_name ${module} NAME_WE)
  string(REGEX REPLACE "^test_" "e2e_" test_name ${module_name})
  add_test(NAME ${test_name} COMMAND ${Python3_EXECUTABLE} ${module})
  set_tests_properties(${test_name} PROPERTIES
    ENVIRONMENT "SFX_BIN_DIR=${SFX_BIN_DIR};PYTHONDONTWRITEBYTECODE=1;SFX_WINE_SHARED=1")
  if(module_name MATCHES "^test_wine_")
    # Each in a slot of tests/wine/slots.json: a prefix, display and set of
    # captions of its own while it runs (project.sh names the file).
    # Room for Wine's 32-bit side running under an emulator (wine_driver.py).
    set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED sfx_wine
                         RESOURCE_GROUPS wine:1 LABELS wine TIMEOUT 3600)
  endif()
endforeach()

add_test(NAME wine_shutdown COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-stop.sh)
set_tests_properties(wine_shutdown PROPERTIES FIXTURES_CLEANUP sfx_wine LABELS wine)
if(TEST wine_engine_tests)
  set_tests_properties(wine_engine_tests PROPERTIES FIXTURES_REQUIRED sfx_wine
                       RESOURCE_GROUPS wine:1 LABELS wine TIMEOUT 3600)
endif()
