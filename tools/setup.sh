#!/usr/bin/env bash
# Shared set-up for ./run, ./test and ./bench: installs the Debian packages the
# project needs, asking the package manager only for what is missing, so a
# second run starts in seconds.
set -euo pipefail

# The packages every build needs. ./test adds its own (Mono, clang) through
# FORGEFALL_EXTRA_PACKAGES.
FORGEFALL_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libepoxy-dev libgles-dev libegl-dev libgl1-mesa-dri
  xvfb xauth
  libbullet-dev libglm-dev nlohmann-json3-dev libstb-dev libimgui-dev
  fonts-dejavu-core libcurl4-openssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3
)

# What bench/run --compare and the tools around it add (never the game's
# needs): the comparison script, the time tool for peak memory, the reference
# serializer's Mono peer, gnuplot for tools/plot-frames and perf for profiles.
FORGEFALL_TOOL_PACKAGES=(python3 time mono-mcs mono-runtime gnuplot-nox linux-perf)

forgefall_missing_packages() {
  local missing=() p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

forgefall_install() {
  local missing
  missing=$(forgefall_missing_packages "$@")
  [ -n "$missing" ] || return 0
  echo "setup: installing $missing" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  # shellcheck disable=SC2086
  "${sudo[@]}" apt-get update -qq
  # shellcheck disable=SC2086
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing >&2
}

forgefall_configure() {  # build-dir, then extra cmake arguments
  local dir=$1; shift
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${gen[@]}" "${launcher[@]}" "$@" >&2
  else
    cmake -S . -B "$dir" "$@" >/dev/null
  fi
}

# FORGEFALL_JOBS caps the build and test parallelism (several builds sharing
# one machine); the default is every core.
forgefall_jobs() {
  if [ -n "${FORGEFALL_JOBS:-}" ]; then echo "$FORGEFALL_JOBS"; return; fi
  nproc 2>/dev/null || echo 2
}
