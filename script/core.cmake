# The Qt-free part of the script engine (lines, merge, tokens, rows, the script object):
# every script/*.cpp except the view (u_ScriptView*.cpp). Fuzz targets and benchmarks
# include this file too, so it also builds without the viewer.
include(${CMAKE_SOURCE_DIR}/scene/core.cmake)
if(NOT TARGET script_core)
    file(GLOB _script_core_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/script/*.cpp)
    list(FILTER _script_core_src EXCLUDE REGEX "/u_ScriptView[^/]*\\.cpp$")
    add_library(script_core STATIC ${_script_core_src})
    target_include_directories(script_core PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(script_core PUBLIC scene_core)
endif()
