#!/bin/sh
# Installs the Debian packages Quarnel needs to build, test and run, when any is missing.
# As root it runs apt-get itself; otherwise it prints the exact command and fails.
# Extra parts, named as arguments: `web` adds the WebAssembly toolchain (emscripten) for
# `make web`; `browser` adds Chromium and the browser test's Node.js modules (tests/web);
# `bench-peer` adds what only `make bench-peer` needs: Mesa's OSMesa (the llvmpipe peer renderer),
# python3 for the script that drives it and xauth; `arm64` adds what `make arm64` needs: Debian's
# cross compiler for aarch64, qemu-user to run its programs and tests, and the arm64 builds of
# GoogleTest and of the libraries the compiler and the headless program link (libpng, FreeType,
# toml++; multiarch: the arm64 architecture is added to dpkg first).
# Recommended packages are never installed, so everything used is named here: xfonts-base holds
# the X core fonts SDL's message box draws with (only a recommendation of the X server), openbox
# is the window manager the window tests start, python3 runs the include-layer check in the suite.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
libgtest-dev libgmock-dev libbenchmark-dev
libsdl2-dev libpng-dev libfreetype-dev libtomlplusplus-dev libcli11-dev fonts-dejavu-core
xvfb xfonts-base xdotool openbox python3"

browser=false
arm64=false
for part in "$@"; do
    case "$part" in
    web) PACKAGES="$PACKAGES emscripten" ;;
    bench-peer) PACKAGES="$PACKAGES libosmesa6-dev python3 xauth" ;;
    arm64)
        PACKAGES="$PACKAGES g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libgmock-dev:arm64
            libpng-dev:arm64 libfreetype-dev:arm64 libtomlplusplus-dev:arm64"
        arm64=true
        ;;
    browser)
        PACKAGES="$PACKAGES chromium"
        browser=true
        ;;
    *)
        echo "setup.sh: unknown part '$part' (known: web, browser, bench-peer, arm64)" >&2
        exit 2
        ;;
    esac
done
# Node.js and npm come with the machine; where they do not, Debian's.
if [ "$browser" = true ]; then
    command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs"
    command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
fi

# The browser test's modules, as tests/web/package-lock.json pins them (playwright-core only; it
# drives the Chromium installed here and downloads no browser).
install_node_modules() {
    modules="$(dirname "$0")/../tests/web"
    if [ ! -f "$modules/node_modules/.package-lock.json" ] ||
        [ "$modules/package-lock.json" -nt "$modules/node_modules/.package-lock.json" ]; then
        echo "Installing the browser test's Node.js modules in tests/web"
        npm ci --prefix "$modules" --no-audit --no-fund --loglevel=error
    fi
}

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    if [ "$browser" = true ]; then
        install_node_modules
    fi
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Quarnel needs these Debian packages:$missing" >&2
    echo "Install them with:" >&2
    if [ "$arm64" = true ]; then
        echo "  sudo dpkg --add-architecture arm64" >&2
    fi
    echo "  sudo apt-get update && sudo apt-get install -y$missing" >&2
    exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
if [ "$arm64" = true ]; then
    dpkg --add-architecture arm64
fi
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
if [ "$browser" = true ]; then
    install_node_modules
fi
