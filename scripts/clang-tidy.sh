#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the project's own C++ files of a configured build.
# Usage: scripts/clang-tidy.sh [BUILD_DIR] [FILE_REGEX]   (defaults: build, every project file)
# The build must have run its code generators (moc, the QML type registration) first.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
FILES=${2:-"$PWD/(src|tools|tests|bench)/.*\.cpp$"}
TIDY=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
[ -n "$TIDY" ] || { echo "clang-tidy: run-clang-tidy not found (Debian package clang-tidy)" >&2; exit 1; }

# The build compiles with GCC; clang does not know some of its flags.
mkdir -p "$BUILD/clang-tidy"
sed -e 's/ -fcoroutines / /g' "$BUILD/compile_commands.json" > "$BUILD/clang-tidy/compile_commands.json"
"$TIDY" -quiet -p "$BUILD/clang-tidy" -j "${JOBS:-$(nproc)}" "$FILES"
