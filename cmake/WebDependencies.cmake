# The third-party libraries of the web build, under the same target names as
# Dependencies.cmake gives on the desktop, so modules build unchanged.
# FORGEFALL_WEB_PREFIX is the prefix tools/web/build-libs.sh filled: SDL2,
# SDL2_ttf, SDL2_mixer, freetype, Bullet and zlib built for WebAssembly, and
# the GUI's sources. Header-only libraries come from Debian's packages
# through a folder of links, so no other host header is in reach.
if(NOT FORGEFALL_WEB_PREFIX OR NOT EXISTS ${FORGEFALL_WEB_PREFIX}/.complete)
  message(FATAL_ERROR "FORGEFALL_WEB_PREFIX must name a built web library prefix "
                      "(./run --web --build-only makes one)")
endif()
set(P ${FORGEFALL_WEB_PREFIX})
# Emscripten's own SDL2 config maps to its ports, which need a download.
list(PREPEND CMAKE_FIND_ROOT_PATH ${P})
list(PREPEND CMAKE_PREFIX_PATH ${P})
set(SDL2_DIR ${P}/lib/cmake/SDL2)

# Exceptions are off by default in emscripten; the game catches data errors.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

find_package(SDL2 REQUIRED CONFIG NO_DEFAULT_PATH PATHS ${P})
find_package(SDL2_ttf REQUIRED CONFIG NO_DEFAULT_PATH PATHS ${P})
find_package(SDL2_mixer CONFIG NO_DEFAULT_PATH PATHS ${P})
find_package(Freetype REQUIRED)
foreach(lib SDL2 SDL2_ttf SDL2_mixer)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()
# The static SDL2_ttf names freetype only by file; give the link its path.
target_link_libraries(SDL2_ttf::SDL2_ttf-static INTERFACE ${P}/lib/libfreetype.a)

set(hdr ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${hdr})
foreach(dir glm nlohmann)
  file(CREATE_LINK /usr/include/${dir} ${hdr}/${dir} SYMBOLIC)
endforeach()
add_library(forgefall_web_headers INTERFACE)
target_include_directories(forgefall_web_headers SYSTEM INTERFACE ${hdr})
add_library(glm::glm ALIAS forgefall_web_headers)
add_library(nlohmann_json::nlohmann_json ALIAS forgefall_web_headers)

add_library(forgefall_bullet INTERFACE)
target_include_directories(forgefall_bullet SYSTEM INTERFACE ${P}/include/bullet)
target_link_libraries(forgefall_bullet INTERFACE
  ${P}/lib/libBulletDynamics.a ${P}/lib/libBulletCollision.a ${P}/lib/libLinearMath.a)

add_library(forgefall_web_zlib INTERFACE)
target_include_directories(forgefall_web_zlib SYSTEM INTERFACE ${P}/include)
target_link_libraries(forgefall_web_zlib INTERFACE ${P}/lib/libz.a)
add_library(ZLIB::ZLIB ALIAS forgefall_web_zlib)

# WebGL 2 is OpenGL ES 3.0: the GL header stands in for the desktop loader.
add_library(forgefall_web_gl INTERFACE)
target_include_directories(forgefall_web_gl SYSTEM INTERFACE ${PROJECT_SOURCE_DIR}/cmake/web/include)
add_library(PkgConfig::EPOXY ALIAS forgefall_web_gl)

# The browser has no HTTP client for C: network time is off (see
# UtilitiesNetworkTime.cpp).
add_library(forgefall_web_nocurl INTERFACE)
add_library(CURL::libcurl ALIAS forgefall_web_nocurl)

# Debian's libstb holds the implementations on the desktop; here they are
# compiled once.
file(WRITE ${CMAKE_BINARY_DIR}/web-stb/stb_image.c
  "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n")
add_library(forgefall_web_stb STATIC ${CMAKE_BINARY_DIR}/web-stb/stb_image.c)
target_include_directories(forgefall_web_stb SYSTEM PUBLIC /usr/include/stb)
add_library(PkgConfig::STB ALIAS forgefall_web_stb)

set(imgui ${P}/share/imgui)
set(IMGUI_BACKENDS_INCLUDE_DIR ${imgui}/backends)
add_library(forgefall_web_imgui STATIC
  ${imgui}/imgui.cpp ${imgui}/imgui_draw.cpp ${imgui}/imgui_tables.cpp ${imgui}/imgui_widgets.cpp
  ${imgui}/backends/imgui_impl_sdl.cpp)
target_include_directories(forgefall_web_imgui SYSTEM PUBLIC ${imgui} ${imgui}/backends)
target_link_libraries(forgefall_web_imgui PUBLIC SDL2::SDL2)
add_library(PkgConfig::IMGUI ALIAS forgefall_web_imgui)
add_library(imgui_gles3 STATIC ${imgui}/backends/imgui_impl_opengl3.cpp)
target_compile_definitions(imgui_gles3 PRIVATE IMGUI_IMPL_OPENGL_ES3)
target_link_libraries(imgui_gles3 PUBLIC forgefall_web_imgui)

# forgefall_web_page(TARGET): links TARGET as the page: index.html (from
# web/shell.html), index.js, index.wasm and index.data holding the data
# folder and the font at the paths the game opens them by.
function(forgefall_web_page target)
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  set(shell ${PROJECT_SOURCE_DIR}/web/shell.html)
  set(prejs ${PROJECT_SOURCE_DIR}/src/engine/platform/web/storage.js)
  set(sdldeps ${PROJECT_SOURCE_DIR}/src/engine/platform/web/sdl-deps.js)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX .html
    LINK_DEPENDS "${shell};${prejs};${sdldeps}")
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web -sMINIFY_HTML=0
    "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','FS']" "-sEXPORTED_FUNCTIONS=['_main','_forgefall_probe']"
    # What SDL's inline JavaScript calls (see sdl-deps.js).
    --js-library ${sdldeps} "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['forgefall_sdl_deps']"
    # App's frame loop hands control to the browser each frame (Asyncify).
    -sASYNCIFY
    -lidbfs.js --pre-js ${prejs} --shell-file ${shell}
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/data"
    "SHELL:--preload-file ${font}@${font}")
endfunction()
