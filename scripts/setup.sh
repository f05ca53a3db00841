#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need (idempotent:
# quiet and quick when everything is already there), then configures and
# builds the project in ./build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  cmake make
  g++-mingw-w64-x86-64-posix   # the cross compiler (posix threads)
  wine64                       # runs the .exe files and tests
  xvfb xauth                   # an X display for the window tests
  fonts-wqy-microhei           # stands in for the kit's default font
  libboost1.81-dev             # Boost.Regex, header-only
  nlohmann-json3-dev           # JSON, header-only
  googletest                   # GoogleTest sources, built with the cross compiler
  dpkg-dev tcl                 # unpack Debian's sqlite3 source and make its amalgamation
  nsis                         # the installer (scripts/package.sh)
  python3                      # writes the release zip with UTF-8 names (scripts/package.sh)
  openssl                      # the TLS test: fresh certificates (python3 runs its HTTPS servers)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build=${VELLBROOK_BUILD:-$root/build}
"$root/scripts/sqlite-source.sh" "$build/third_party/sqlite"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" "$@"
