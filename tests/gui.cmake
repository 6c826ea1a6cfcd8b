# Test programs of the viewer shell. tests/shell runs on Qt's offscreen platform;
# tests/shell_window starts the real window with OpenGL on X and needs a display
# (tools/test.sh runs the suite under xvfb-run). The test entry sets the platform and
# SDL's dummy audio driver itself.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)

function(vorkul_gui_tests folder platform)
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    if(NOT _src)
        return()
    endif()
    add_executable(test_${folder} ${_src} ${CMAKE_CURRENT_SOURCE_DIR}/gui_main.cpp)
    target_compile_definitions(test_${folder} PRIVATE VORKUL_TEST_QPA="${platform}")
    target_link_libraries(test_${folder} PRIVATE testsupport GTest::gtest ${ARGN})
    # The X clipboard is the display's, shared by every test program on it: the tests that copy
    # or cut take turns (a copy made while another program's later one holds the clipboard does
    # not take it, and the paste after it reads the other program's text).
    set(clipboard "WindowTest.ScriptIsEditedFoundInAndSaved:"
                  "HistoryTest.BackLeavesTheSelectionAndUpdatesTheDebuggerPictures")
    string(JOIN "" clipboard ${clipboard})
    # Tests that look at what the screen shows where other programs' windows would cover it
    # run alone.
    set(screen "WindowTest.AStillPageShowsItsPictureAgainWhenUncovered")
    gtest_discover_tests(test_${folder} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${clipboard}:${screen}")
    gtest_discover_tests(test_${folder} DISCOVERY_TIMEOUT 60 TEST_FILTER "${clipboard}"
        PROPERTIES RESOURCE_LOCK x_clipboard)
    gtest_discover_tests(test_${folder} DISCOVERY_TIMEOUT 60 TEST_FILTER "${screen}"
        PROPERTIES RUN_SERIAL TRUE)
endfunction()

vorkul_gui_tests(shell offscreen shell)
# The window tests read what the window manager gets from the X server itself.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
vorkul_gui_tests(shell_window xcb shell Qt6::Test PkgConfig::XCB)

# The 3D scene's tests: readers, posing and compiling need no display; drawing runs on X
# with Mesa (tools/test.sh runs the suite under xvfb-run).
file(GLOB _scene_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scene/*.cpp)
if(_scene_tests AND TARGET scene AND TARGET script)
    add_executable(test_scene ${_scene_tests})
    target_link_libraries(test_scene PRIVATE testsupport GTest::gtest scene script)
    gtest_discover_tests(test_scene DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
endif()
