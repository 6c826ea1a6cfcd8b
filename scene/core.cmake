# The Qt-free part of the 3D scene (readers, camera, posing, compiling): every scene/*.cpp
# except the OpenGL and Qt files (*GL.cpp, u_Ogl*.cpp). Fuzz targets and benchmarks include
# this file too, so it also builds without the viewer.
if(NOT TARGET scene_core)
    file(GLOB _scene_core_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scene/*.cpp)
    list(FILTER _scene_core_src EXCLUDE REGEX "(GL\\.cpp|/u_Ogl[^/]*\\.cpp)$")
    add_library(scene_core STATIC ${_scene_core_src})
    target_include_directories(scene_core PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(scene_core PUBLIC archive)
endif()
