# The 3D scene's tests: readers, posing and compiling need no display; drawing runs on X
# with Mesa (tools/test.sh runs the suite under xvfb-run).
file(GLOB _scene_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scene/*.cpp)
if(_scene_tests AND TARGET scene AND TARGET script)
    add_executable(test_scene ${_scene_tests})
    target_link_libraries(test_scene PRIVATE testsupport GTest::gtest scene script)
    gtest_discover_tests(test_scene DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
endif()
