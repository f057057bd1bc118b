# Every third-party library, found once here so modules only name targets.
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)  # SDL2_mixer::SDL2_mixer
find_package(Bullet REQUIRED)  # module mode: Debian's config file gives relative paths
find_package(glm REQUIRED CONFIG)
find_package(nlohmann_json 3.11 REQUIRED CONFIG)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)  # ZLIB::ZLIB: screenshots are deflated straight through it
find_package(PkgConfig REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
if(FORGEFALL_TESTS)
  find_package(GTest REQUIRED CONFIG)
endif()
if(FORGEFALL_BENCH)
  find_package(benchmark REQUIRED CONFIG)
endif()

add_library(forgefall_bullet INTERFACE)
target_include_directories(forgefall_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(forgefall_bullet INTERFACE ${BULLET_LIBRARIES})

# The prebuilt OpenGL3 back end of the GUI leaves a GL error each frame on ES;
# built ourselves for ES 3 it is clean.
add_library(imgui_gles3 STATIC /usr/share/doc/libimgui-dev/examples/backends/imgui_impl_opengl3.cpp)
target_compile_definitions(imgui_gles3 PRIVATE IMGUI_IMPL_OPENGL_ES3)
target_include_directories(imgui_gles3 SYSTEM PRIVATE /usr/include/imgui/backends)
target_link_libraries(imgui_gles3 PUBLIC PkgConfig::IMGUI GLESv2)
