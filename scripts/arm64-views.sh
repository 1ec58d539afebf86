#!/bin/sh
# The demo's views drawn by the native program and by the aarch64 one under qemu-user, every 20th
# frame of each as a screenshot: the pictures must be the same bytes (`make arm64`).
# Usage: arm64-views.sh NATIVE_BUILD ARM64_BUILD [JOBS]
set -eu
native=$1
arm=$2
jobs=${3:-2}
views="$(dirname "$0")/../levels/demo/views"
work=$arm/views
rm -rf "$work"
mkdir -p "$work"
# Each view under qemu in the background, at most $jobs at a time (the light-map bake alone takes
# minutes under emulation); the native pictures meanwhile.
running=0
for view in "$views"/*.txt; do
    name=$(basename "$view" .txt)
    "$native/quarnel" --headless --input "$view" --screenshot-every 20 "$work/$name-native" "$native/Map.dat" \
        >/dev/null 2>&1
    qemu-aarch64 -L /usr/aarch64-linux-gnu "$arm/quarnel" --headless --input "$view" --screenshot-every 20 \
        "$work/$name-arm64" "$native/Map.dat" >"$work/$name.log" 2>&1 &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait
status=0
for view in "$views"/*.txt; do
    name=$(basename "$view" .txt)
    shots=$(ls "$work/$name-native" | wc -l)
    if [ "$shots" -eq 0 ] || ! diff -r "$work/$name-native" "$work/$name-arm64" >/dev/null; then
        echo "arm64-views: $name differs between x86-64 and aarch64 (see $work)" >&2
        status=1
    else
        echo "arm64-views: $name: $shots pictures, the same bytes"
    fi
done
exit $status
