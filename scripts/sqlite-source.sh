#!/usr/bin/env bash
# Makes SQLite's amalgamation (sqlite3.c, sqlite3.h) in the folder given,
# from Debian's own sqlite3 source package: apt's source download, then the
# amalgamation target of its build. Nothing of SQLite is kept in the
# repository; the CMake build compiles the two files with the cross
# compiler into one static library. Quick when the files are already made.
set -euo pipefail
dest=$(realpath -m "$1")
if [[ -f "$dest/sqlite3.c" && -f "$dest/sqlite3.h" ]]; then
  exit 0
fi
sudo=""; [[ $(id -u) -eq 0 ]] || sudo=sudo

# apt needs a deb-src entry beside the machine's deb entries; one is added
# for each archive the machine already uses, unless sources are known.
if [[ -z "$(apt-cache showsrc sqlite3 2>/dev/null | head -1)" ]]; then
  list=/etc/apt/sources.list.d/vellbrook-deb-src
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    grep -h -v '^#' /etc/apt/sources.list.d/*.sources | grep -v '^Types: deb-src' |
      sed 's/^Types: deb$/Types: deb-src/' | $sudo tee "$list.sources" >/dev/null
  fi
  if [[ -f /etc/apt/sources.list ]]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee "$list.list" >/dev/null
  fi
  echo "Added deb-src entries ($list.*) for apt's source download of sqlite3"
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    $sudo apt-get update -qq && break
    sleep 6   # another apt is holding the lists' lock
  done
fi

work="$dest/package"
rm -rf "$work" && mkdir -p "$work"
(cd "$work" && apt-get source -qq --download-only -o APT::Sandbox::User=root sqlite3 >/dev/null &&
  dpkg-source --no-check -x ./*.dsc sqlite3-src >/dev/null)
src="$work/sqlite3-src"  # kept: its debian/copyright is the licence text a package carries
# The amalgamation is a target of SQLite's own build, made with the host's
# compiler and tclsh; nothing else of it is built.
mkdir -p "$work/native"
(cd "$work/native" && "$src/configure" --disable-tcl >/dev/null &&
  make -s sqlite3.c >/dev/null 2>&1)
mkdir -p "$dest"
cp "$work/native/sqlite3.c" "$work/native/sqlite3.h" "$src/LICENSE.md" "$dest/"
echo "SQLite amalgamation made from Debian's sqlite3 source ($(ls "$work"/*.dsc | xargs -n1 basename))"
