#!/bin/sh
# Installs the Debian packages Quarnel needs to build, test and run, when any is missing.
# As root it runs apt-get itself; otherwise it prints the exact command and fails.
# Recommended packages are never installed, so everything used is named here: xfonts-base holds
# the X core fonts SDL's message box draws with (only a recommendation of the X server), openbox
# is the window manager the window tests start.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
libgtest-dev libgmock-dev libbenchmark-dev
libsdl2-dev libpng-dev libfreetype-dev libtomlplusplus-dev libcli11-dev fonts-dejavu-core
xvfb xfonts-base xdotool openbox"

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
