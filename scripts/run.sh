#!/usr/bin/env bash
# The main job: builds, then runs vellbrook-cli.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLBROOK_BUILD:-$root/build}
"$root/scripts/setup.sh"
"$root/cmake/wine-run.sh" "$build/bin/vellbrook-cli.exe" --help
