#!/bin/sh
# Installs the Debian packages Quarnel needs to build, test and run, when any is missing.
# As root it runs apt-get itself; otherwise it prints the exact command and fails.
# `sh scripts/setup.sh bench-peer` adds what only `make bench-peer` needs: Mesa's OSMesa (the
# llvmpipe peer renderer) and python3 for the script that drives it.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
libgtest-dev libgmock-dev libbenchmark-dev
libsdl2-dev libpng-dev libfreetype-dev libtomlplusplus-dev libcli11-dev fonts-dejavu-core
xvfb xdotool"

for target in "$@"; do
    case "$target" in
    bench-peer) PACKAGES="$PACKAGES libosmesa6-dev python3 xauth" ;;
    *) echo "setup.sh: unknown target $target (known: bench-peer)" >&2; exit 2 ;;
    esac
done

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Quarnel needs these Debian packages:$missing" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y$missing" >&2
    exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
