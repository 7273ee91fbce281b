#!/usr/bin/env bash
# Starts the local catalogue service with the demo catalogue (kept in build/, so the
# installation and its session survive restarts) on the port the default
# build settings name, then the app; closing the app stops the service.
# OMBREL_SEED=large fills the community list with 1,000 proxies.
set -euo pipefail
BUILD=${1:-build}
PORT=$(grep -oP 'devPort = \K[0-9]+' "$BUILD/generated/build_settings.h")
SERVER_PID=""
if [ -x "$BUILD/bin/ombrel-catalogue" ]; then
  "$BUILD/bin/ombrel-catalogue" --port "$PORT" --seed "${OMBREL_SEED:-demo}" --encrypt --quiet --db "$BUILD/demo-catalogue.sqlite" &
  SERVER_PID=$!
  trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; wait 2>/dev/null' EXIT
fi
"$BUILD/bin/ombrel"
