#!/usr/bin/env bash
# Set-up for the web build, sourced after tools/setup.sh by ./run --web and
# ./test: Debian's emscripten and chromium, Node for the browser test, and
# the C libraries built once per machine for WebAssembly into a cache folder
# outside the repository (emscripten's own ports download at build time,
# which these machines cannot do, so the libraries come from Debian's source
# packages instead).
#
# The cache is $FORGEFALL_WEB_CACHE (default ~/.cache/forgefall-web), one
# prefix per key: the emscripten version, this recipe's hash and the source
# versions. A changed recipe or a new source version builds a new prefix; an
# unchanged one is reused as it is.
set -euo pipefail

FORGEFALL_WEB_PACKAGES=(emscripten chromium dpkg-dev)
# The libraries' source packages, in build order.
FORGEFALL_WEB_SOURCES=(libsdl2 freetype libsdl2-ttf libsdl2-mixer bullet imgui zlib)

# Emscripten's optimiser is a node script that needs Debian's acorn, which
# node from other origins does not look for.
forgefall_web_env() {
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  export EMCC_SKIP_SANITY_CHECK=1
}

forgefall_web_install() {
  local extra=()
  # The browser test's runner; any node of 18 or later serves.
  command -v npm >/dev/null || extra+=(nodejs npm)
  forgefall_install "${FORGEFALL_WEB_PACKAGES[@]}" "${extra[@]}"
  forgefall_web_env
}

# Debian's source lines, beside the binary ones and from the same mirror, so
# `apt-get source` can fetch the libraries.
forgefall_web_source_lines() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then return 0; fi
  local uri
  uri=$(grep -rhsE '^URIs:' /etc/apt/sources.list.d/debian.sources | head -n1 | awk '{print $2}')
  [ -n "$uri" ] || uri=$(grep -hsE '^deb .*debian' /etc/apt/sources.list | grep -v security | head -n1 | awk '{print $2}')
  [ -n "$uri" ] || uri=http://deb.debian.org/debian
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "setup: adding Debian source lines ($uri) for the web libraries" >&2
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" | "${sudo[@]}" tee /etc/apt/sources.list.d/forgefall-debian-src.sources >/dev/null
  "${sudo[@]}" apt-get update -qq
}

forgefall_web_emcc_version() {
  emcc --version 2>/dev/null | head -n1 | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -n1
}

# The source versions apt would fetch now, one line each.
forgefall_web_source_versions() {
  local s
  for s in "${FORGEFALL_WEB_SOURCES[@]}"; do
    echo "$s $(apt-cache showsrc --only-source "$s" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -n1)"
  done
}

# Prints the prefix of the web libraries for the current key.
forgefall_web_prefix() {
  local here key
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  key=$( { forgefall_web_emcc_version; cat "$here/build-libs.sh"; forgefall_web_source_versions; } | sha256sum | cut -c1-16)
  echo "${FORGEFALL_WEB_CACHE:-$HOME/.cache/forgefall-web}/em$(forgefall_web_emcc_version)-$key"
}

# Builds the libraries into the prefix unless it is complete already.
forgefall_web_libs() {
  local here prefix
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  forgefall_web_source_lines
  prefix=$(forgefall_web_prefix)
  if [ -f "$prefix/.complete" ]; then echo "$prefix"; return 0; fi
  mkdir -p "$(dirname "$prefix")"
  # One build of a prefix at a time (./run and ./test side by side): the
  # second waits for the first and then finds the prefix complete.
  (
    flock 9
    if [ ! -f "$prefix/.complete" ]; then
      echo "setup: building the web libraries into $prefix (once per machine)" >&2
      "$here/build-libs.sh" "$prefix" >&2
    fi
  ) 9>"$prefix.lock"
  echo "$prefix"
}

# Packages the web build itself needs beyond the toolchain: the build tools,
# the header-only libraries and the font, all used straight from Debian.
FORGEFALL_WEB_BUILD_PACKAGES=(cmake ninja-build ccache python3 libglm-dev nlohmann-json3-dev libstb-dev
  fonts-dejavu-core)

# forgefall_web_build DIR: the game for the web, Release, into DIR (index.html,
# .js, .wasm, .data). A prefix of another key means a new configure.
forgefall_web_build() {
  local dir=$1 prefix
  forgefall_install "${FORGEFALL_WEB_BUILD_PACKAGES[@]}"
  forgefall_web_install
  prefix=$(forgefall_web_libs)
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "FORGEFALL_WEB_PREFIX:[A-Z]*=$prefix" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFORGEFALL_WEB_PREFIX="$prefix" \
      "${launcher[@]}" >&2
  fi
  cmake --build "$dir" -j "$(forgefall_jobs)" >&2
}

# The libraries' clean build in seconds: SDL2's configure runs serially for
# about 230 s whatever the cores, and the other libraries' 350 CPU-seconds
# of compiles run beside it; SDL2_ttf and SDL2_mixer take 30 s after it.
# (Measured: 226 s on 15 cores, 261 s on 2.)
forgefall_web_libs_estimate() {
  local jobs compiles
  jobs=$(forgefall_jobs)
  compiles=$((350 / (jobs < 1 ? 1 : jobs)))
  echo $(((compiles > 230 ? compiles : 230) + 30))
}

# ./test's web stage: builds the game for the web and runs the browser test
# (tests/web), handing it forgefall-stow ($1) to read the stored save with.
# With no library cache and a clean build estimated over
# FORGEFALL_WEB_BUDGET seconds (default 900), it skips and says why.
forgefall_web_test_stage() {
  local stow=$1 budget=${FORGEFALL_WEB_BUDGET:-900} t=$SECONDS
  forgefall_install "${FORGEFALL_WEB_BUILD_PACKAGES[@]}"
  forgefall_web_install
  forgefall_web_source_lines
  if [ ! -f "$(forgefall_web_prefix)/.complete" ]; then
    local estimate
    estimate=$(forgefall_web_libs_estimate)
    if [ "$estimate" -gt "$budget" ]; then
      echo "web: SKIPPED: no web library cache and a clean build is estimated at ${estimate} s on" \
           "$(forgefall_jobs) jobs, over the budget of ${budget} s (FORGEFALL_WEB_BUDGET);" \
           "./run --web --build-only builds the cache"
      return 0
    fi
  fi
  forgefall_web_build build-web
  echo "web: built in $((SECONDS - t)) s"
  (
    cd tests/web
    # npm ci checks every package against the lock file's hashes.
    if ! cmp -s package-lock.json node_modules/.forgefall-lock 2>/dev/null; then
      npm ci --no-audit --no-fund --loglevel=error >&2
      cp package-lock.json node_modules/.forgefall-lock
    fi
  )
  FORGEFALL_STOW=$(realpath "$stow") node tests/web/browser_test.mjs build-web
  echo "web: stage took $((SECONDS - t)) s"
}
