#!/usr/bin/env bash
# Builds the web edition's libraries for WebAssembly from Debian's source packages: SDL2, SDL2_image
# (libpng, zlib), SDL2_ttf (freetype), SDL2_mixer (libogg, libvorbis), SQLite and nettle (HMAC-SHA256). They are built once into
# <build>/web-deps/<key>/, the key made of the source packages' versions and this script's hash, and
# reused while neither changes. Prints the prefix on its last line.
# Usage: scripts/web-deps.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
base=$(realpath -m "${1:-build}")/web-deps
jobs=${JOBS:-6}

packages=(zlib libpng1.6 freetype libogg libvorbis sqlite3 libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer nettle)

# The versions apt would fetch, read from the package lists (no download).
dscs=()
for pkg in "${packages[@]}"; do
  dsc=$(apt-get source --print-uris -qq "$pkg" 2>/dev/null | awk '$2 ~ /\.dsc$/ { print $2; exit }')
  if [ -z "$dsc" ]; then
    echo "web-deps: no source package $pkg (the set-up adds Debian's deb-src lines)" >&2
    exit 1
  fi
  dscs+=("$dsc")
done
key=$( (printf '%s\n' "${dscs[@]}"; sha256sum "$0") | sha256sum | cut -c1-16)
prefix=$base/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

src=$base/src
work=$base/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$src" "$work" "$prefix"
(cd "$src" && apt-get source --download-only -qq "${packages[@]}" >/dev/null 2>&1) || {
  echo "web-deps: apt-get source failed" >&2
  exit 1
}

# emcc's JS tools use Debian's node modules (acorn); pkg-config must see only the wasm prefix.
export NODE_PATH=/usr/share/nodejs
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export CFLAGS="-O2"
export CXXFLAGS="-O2"

unpack() {  # unpack <dsc> -> prints the source folder
  local dir=$work/$1
  dpkg-source --no-check -x "$src/$2" "$dir" >/dev/null
  echo "$dir"
}

cmake_build() {  # cmake_build <source dir> <cmake args...>
  local dir=$1
  shift
  emcmake cmake -S "$dir" -B "$dir/_wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$dir/_configure.log" 2>&1 || {
    tail -40 "$dir/_configure.log" >&2
    return 1
  }
  cmake --build "$dir/_wasm" -j "$jobs" >"$dir/_build.log" 2>&1 || {
    tail -40 "$dir/_build.log" >&2
    return 1
  }
  cmake --install "$dir/_wasm" >/dev/null
}

step() { echo "web-deps: $*" >&2; }

dsc_of() { echo "${dscs[$1]}"; }

# zlib: its configure (Debian's source lacks a file its CMake build wants).
step zlib
d=$(unpack zlib "$(dsc_of 0)")
(cd "$d" && emconfigure ./configure --static --prefix="$prefix" >/dev/null && emmake make -j "$jobs" install >/dev/null)

step libpng
d=$(unpack libpng "$(dsc_of 1)")
cmake_build "$d" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_BUILD_ZLIB=OFF \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DM_LIBRARY=

step freetype
d=$(unpack freetype "$(dsc_of 2)")
# With zlib from the prefix: freetype would otherwise build its own copy, whose symbols clash with it.
cmake_build "$d" -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON

# libogg: CMake's type-size checks do not run under emcc; wasm32's sizes are given.
step libogg
d=$(unpack libogg "$(dsc_of 3)")
sizes=()
for pair in INT16:2 UINT16:2 U_INT16:2 INT32:4 UINT32:4 U_INT32:4 INT64:8 UINT64:8 SHORT:2 INT:4 LONG:4 LONG_LONG:8; do
  sizes+=("-D${pair%%:*}_SIZE=${pair##*:}" "-DHAVE_${pair%%:*}_SIZE=TRUE")
done
cmake_build "$d" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF "${sizes[@]}"

step libvorbis
d=$(unpack libvorbis "$(dsc_of 4)")
cmake_build "$d" -DOGG_INCLUDE_DIR="$prefix/include" -DOGG_LIBRARY="$prefix/lib/libogg.a"

# SQLite: the amalgamation, made from the source tree on the host, compiled for wasm.
step sqlite3
d=$(unpack sqlite3 "$(dsc_of 5)")
(cd "$d" && mkdir -p _host && cd _host && CFLAGS= ../configure >/dev/null && make sqlite3.c >/dev/null)
emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -c "$d/_host/sqlite3.c" -o "$d/_host/sqlite3.o"
emar rcs "$prefix/lib/libsqlite3.a" "$d/_host/sqlite3.o"
cp "$d/_host/sqlite3.h" "$d/_host/sqlite3ext.h" "$prefix/include/"

step SDL2
d=$(unpack sdl2 "$(dsc_of 6)")
cmake_build "$d" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON

common_addon=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")

step SDL2_image
d=$(unpack sdl2-image "$(dsc_of 7)")
cmake_build "$d" "${common_addon[@]}" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a" \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"

step SDL2_ttf
d=$(unpack sdl2-ttf "$(dsc_of 8)")
cmake_build "$d" "${common_addon[@]}" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"

# SDL2_mixer: OGG through vorbisfile linked in (not loaded at run time), WAV built in; nothing else.
step SDL2_mixer
d=$(unpack sdl2-mixer "$(dsc_of 9)")
cmake_build "$d" "${common_addon[@]}" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_VORBIS_VORBISFILE_SHARED=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVPACK=OFF \
  -DVorbis_vorbisfile_INCLUDE_PATH="$prefix/include" -DVorbis_vorbisfile_LIBRARY="$prefix/lib/libvorbisfile.a" \
  -DVorbis_vorbis_LIBRARY="$prefix/lib/libvorbis.a" -DOgg_INCLUDE_PATH="$prefix/include" \
  -DOgg_LIBRARY="$prefix/lib/libogg.a"

# nettle: its hashes and MACs only (no public-key part, which would need GMP), in portable C.
step nettle
d=$(unpack nettle "$(dsc_of 10)")
(cd "$d" && emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" --disable-shared \
  --disable-assembler --disable-public-key --disable-documentation --disable-openssl --disable-fat >/dev/null &&
  emmake make -j "$jobs" libnettle.a >/dev/null && mkdir -p "$prefix/include/nettle" &&
  cp ./*.h "$prefix/include/nettle/" && cp libnettle.a "$prefix/lib/")

rm -rf "$work"
touch "$prefix/.complete"
step "built into $prefix"
echo "$prefix"
