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

# Stops the configure when what was looked for into `var` is missing, naming
# it and the Debian package that ships it.
function(forgefall_require var what package)
  if(NOT ${var})
    set(where "not found")
  elseif(NOT EXISTS "${${var}}")
    set(where "not at ${${var}}")
  else()
    return()
  endif()
  message(FATAL_ERROR "${what} ${where} (${var}): install the Debian package ${package} "
    "(tools/setup.sh does), or set ${var} to its path.")
endfunction()

# The prebuilt OpenGL3 back end of the GUI leaves a GL error each frame on ES;
# built ourselves for ES 3 it is clean. Its source ships as an example of
# Debian's libimgui-dev, its header with the library's headers, and it calls
# GL ES 3 itself (libgles-dev). Each is looked for here so a missing one stops
# the configure with its name, not the build with a compiler error.
find_file(IMGUI_OPENGL3_SOURCE imgui_impl_opengl3.cpp
  PATHS /usr/share/doc/libimgui-dev/examples/backends NO_DEFAULT_PATH
  DOC "the GUI's OpenGL3 back end source (Debian: libimgui-dev)")
find_path(IMGUI_BACKENDS_INCLUDE_DIR imgui_impl_opengl3.h
  HINTS ${IMGUI_INCLUDE_DIRS} PATH_SUFFIXES backends
  DOC "the folder of the GUI's back end headers (Debian: libimgui-dev)")
find_path(GLES3_INCLUDE_DIR GLES3/gl3.h DOC "the GL ES 3 headers (Debian: libgles-dev)")
find_library(GLESV2_LIBRARY GLESv2 DOC "the GL ES library (Debian: libgles-dev)")
forgefall_require(IMGUI_OPENGL3_SOURCE "The GUI's OpenGL3 back end source imgui_impl_opengl3.cpp" libimgui-dev)
forgefall_require(IMGUI_BACKENDS_INCLUDE_DIR "The GUI's back end header imgui_impl_opengl3.h" libimgui-dev)
forgefall_require(GLES3_INCLUDE_DIR "The GL ES 3 header GLES3/gl3.h" libgles-dev)
forgefall_require(GLESV2_LIBRARY "The GL ES library libGLESv2" libgles-dev)
add_library(imgui_gles3 STATIC ${IMGUI_OPENGL3_SOURCE})
target_compile_definitions(imgui_gles3 PRIVATE IMGUI_IMPL_OPENGL_ES3)
target_include_directories(imgui_gles3 SYSTEM PRIVATE ${IMGUI_BACKENDS_INCLUDE_DIR} ${GLES3_INCLUDE_DIR})
target_link_libraries(imgui_gles3 PUBLIC PkgConfig::IMGUI ${GLESV2_LIBRARY})
