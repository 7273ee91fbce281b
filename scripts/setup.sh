#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (only what is missing) and fetches the
# fonts into .cache/fonts. Safe to run again; does nothing when all is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

# `setup.sh fuzz` and `setup.sh sanitize` (run by `make fuzz` and `make test-sanitize` after
# the ordinary setup): clang and its sanitizer and libFuzzer runtimes, which nothing else needs.
if [ "${1:-}" = fuzz ] || [ "${1:-}" = sanitize ]; then
  FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
  fuzz_missing=()
  for p in "${FUZZ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fuzz_missing+=("$p")
  done
  if ((${#fuzz_missing[@]})); then
    echo "setup: installing ${fuzz_missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${fuzz_missing[@]}"
  fi
  exit 0
fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtqml-models qml6-module-qt-labs-platform
  qcoro-qt6-dev libssl-dev libqrencode-dev qtkeychain-qt6-dev
  qt6-httpserver-dev libqt6sql6-sqlite
  fonts-roboto fonts-noto-color-emoji fonts-material-design-icons-iconfont xdg-utils ccache
  desktop-file-utils appstream lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm comes with some Node.js builds and as its own package with Debian's.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends npm || echo "setup: npm unavailable" >&2
fi

# Vazirmatn and Font Awesome 6 (which Debian 12 lacks) and npm's Material icons (Debian's
# package has no outlined set) are fetched, not committed, with their licences, which are
# installed beside them. The app falls back to system fonts without them, so a failure here
# is reported and does not stop the build.
FONT_DIR=.cache/fonts
if [ ! -f "$FONT_DIR/.complete" ] || [ ! -d "$FONT_DIR/licenses" ]; then
  if command -v npm >/dev/null 2>&1 && mkdir -p "$FONT_DIR/licenses" .cache/npm &&
     (cd .cache/npm && npm install --silent --no-audit --no-fund --no-save \
        vazirmatn@33 @fortawesome/fontawesome-free@6 material-icons@1 >/dev/null 2>&1); then
    m=.cache/npm/node_modules
    cp $m/vazirmatn/fonts/ttf/Vazirmatn-{Regular,Medium,SemiBold,Bold,ExtraBold}.ttf "$FONT_DIR/" 2>/dev/null || true
    cp $m/@fortawesome/fontawesome-free/webfonts/fa-{solid-900,brands-400,regular-400}.ttf "$FONT_DIR/" 2>/dev/null || true
    cp $m/material-icons/iconfont/material-icons{,-outlined}.woff2 "$FONT_DIR/" 2>/dev/null || true
    cp $m/vazirmatn/OFL.txt "$FONT_DIR/licenses/Vazirmatn-OFL.txt" 2>/dev/null || true
    cp $m/@fortawesome/fontawesome-free/LICENSE.txt "$FONT_DIR/licenses/FontAwesome-LICENSE.txt" 2>/dev/null || true
    cp $m/material-icons/LICENSE "$FONT_DIR/licenses/material-icons-LICENSE.txt" 2>/dev/null || true
    touch "$FONT_DIR/.complete"
  else
    echo "setup: could not fetch fonts from npm; the app will use system fonts" >&2
  fi
fi
