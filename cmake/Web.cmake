# The web edition's libraries, built for WebAssembly by scripts/web-deps.sh into HONEYCOMB_WEB_DEPS, under
# the names the desktop build finds them by, so the game's targets link the same either way.
if(NOT HONEYCOMB_WEB_DEPS OR NOT EXISTS ${HONEYCOMB_WEB_DEPS}/lib/libSDL2.a)
    message(FATAL_ERROR "HONEYCOMB_WEB_DEPS must name the prefix scripts/web-deps.sh built")
endif()
set(deps ${HONEYCOMB_WEB_DEPS})

# Static archives by path: -lSDL2_mixer would make emcc reach for its own port.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${deps}/include/SDL2 ${deps}/include)
target_link_libraries(PkgConfig::SDL2 INTERFACE
    ${deps}/lib/libSDL2_mixer.a ${deps}/lib/libvorbisfile.a ${deps}/lib/libvorbis.a ${deps}/lib/libogg.a
    ${deps}/lib/libSDL2_ttf.a ${deps}/lib/libfreetype.a
    ${deps}/lib/libSDL2_image.a ${deps}/lib/libpng16.a ${deps}/lib/libz.a
    ${deps}/lib/libSDL2.a)

add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE ${deps}/include)
target_link_libraries(SQLite::SQLite3 INTERFACE ${deps}/lib/libsqlite3.a)

# nlohmann's JSON is headers only; the host's copy is used through a folder holding just it, so no other
# host header can reach the wasm build.
set(json_dir ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${json_dir})
file(CREATE_LINK /usr/include/nlohmann ${json_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${json_dir})

# The desktop seams' libraries have no counterpart: the web seams use the browser.
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)
add_library(CURL::libcurl INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)

# C++ exceptions are used (the JSON parser throws); libc++ 13 of this toolchain keeps <coroutine> under
# <experimental/>, see engine/Coroutine.h.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# HMAC-SHA256 of the simulated host (OpenSSL's on the desktop).
add_library(Nettle::Nettle INTERFACE IMPORTED)
target_include_directories(Nettle::Nettle INTERFACE ${deps}/include)
target_link_libraries(Nettle::Nettle INTERFACE ${deps}/lib/libnettle.a)
