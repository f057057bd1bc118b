#!/usr/bin/env bash
# Builds the web build's C libraries for WebAssembly from Debian's source
# packages into PREFIX: SDL2, freetype, SDL2_ttf, SDL2_mixer (WAV and OGG
# only, both built in), Bullet, zlib, and the GUI's sources (compiled with
# the game, as on the desktop). Runs independent libraries side by side:
# SDL2's configure is a long run of serial try-compiles, so everything that
# does not need SDL2 builds during it. PREFIX/.complete marks a finished
# prefix and PREFIX/.built-NAME each finished library, so an interrupted run
# goes on from the libraries it had not finished.
#   tools/web/build-libs.sh PREFIX
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
prefix=$1
work="$prefix.work"
jobs=${FORGEFALL_JOBS:-$(nproc)}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export EMCC_SKIP_SANITY_CHECK=1

mkdir -p "$prefix" "$work/src" "$work/logs"
started=$SECONDS

# Sources, each unpacked into its own folder named after the package. apt
# checks every file against the signed archive's index, and dpkg-source
# checks them against the .dsc again before it unpacks.
fetch() {
  local pkg=$1 dir
  [ -d "$work/src/$pkg/tree" ] && return 0
  rm -rf "${work:?}/src/$pkg"
  (cd "$work/src" && mkdir "$pkg" && cd "$pkg" && apt-get source -qq --download-only "$pkg" >/dev/null 2>&1 &&
    dpkg-source -x ./*.dsc tree >"$work/logs/fetch-$pkg.log" 2>&1)
  dir="$work/src/$pkg/tree"
  [ -d "$dir" ] || { echo "web libraries: could not fetch the source of $pkg" >&2; exit 1; }
}
for pkg in libsdl2 freetype libsdl2-ttf libsdl2-mixer bullet imgui zlib; do fetch "$pkg" & done
wait
for pkg in libsdl2 freetype libsdl2-ttf libsdl2-mixer bullet imgui zlib; do
  [ -d "$work/src/$pkg/tree" ] || { echo "web libraries: the source of $pkg is missing" >&2; exit 1; }
done

# build NAME SOURCE-DIR CMAKE-OPTIONS...: configure, build and install one
# library, its output in a log that is shown when it fails.
build() {
  local name=$1 src=$2; shift 2
  local log="$work/logs/$name.log" t=$SECONDS
  [ -f "$prefix/.built-$name" ] && return 0
  if ! { emcmake cmake -S "$src" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
           -DBUILD_SHARED_LIBS=OFF "$@" &&
         cmake --build "$work/build-$name" -j "$jobs" &&
         cmake --install "$work/build-$name"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "web libraries: $name failed to build (log: $log)" >&2
    return 1
  fi
  touch "$prefix/.built-$name"
  echo "web libraries: $name built in $((SECONDS - t)) s" >&2
}

sdl() {
  build sdl2 "$work/src/libsdl2/tree" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}
# Against our zlib: without it freetype compiles its own copy in, and the
# two clash at the link.
freetype() {
  build freetype "$work/src/freetype/tree" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
bullet() {
  build bullet "$work/src/bullet/tree" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON
}
# zlib's CMake file always adds a Windows resource that Debian's source
# leaves out, and the library is a plain list of C files.
zlib() {
  local src="$work/src/zlib/tree" out="$work/build-zlib" t=$SECONDS f
  [ -f "$prefix/.built-zlib" ] && return 0
  mkdir -p "$out" "$prefix/include" "$prefix/lib"
  # A configure run would have moved zconf.h aside.
  [ -f "$src/zconf.h" ] || cp "$src/zconf.h.included" "$src/zconf.h"
  # The in-memory codec only: nothing reads or writes .gz files.
  for f in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -c "$src/$f.c" -o "$out/$f.o" || return 1
  done
  emar rcs "$prefix/lib/libz.a" "$out"/*.o && cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/" || return 1
  touch "$prefix/.built-zlib"
  echo "web libraries: zlib built in $((SECONDS - t)) s" >&2
}
ttf() {
  build sdl2_ttf "$work/src/libsdl2-ttf/tree" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
}
mixer() {
  build sdl2_mixer "$work/src/libsdl2-mixer/tree" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
}
imgui() {
  mkdir -p "$prefix/share"
  rm -rf "$prefix/share/imgui"
  cp -r "$work/src/imgui/tree" "$prefix/share/imgui"
}

pids=()
sdl & pids+=($!)
{ zlib && freetype && bullet; } & pids+=($!)
imgui
status=0
wait "${pids[0]}" || status=1
wait "${pids[1]}" || status=1
[ $status -eq 0 ] || exit 1
ttf & p1=$!
mixer & p2=$!
wait $p1 || status=1
wait $p2 || status=1
[ $status -eq 0 ] || exit 1

rm -rf "$work"
touch "$prefix/.complete"
echo "web libraries: all built in $((SECONDS - started)) s into $prefix" >&2
