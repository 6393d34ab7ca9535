#!/usr/bin/env bash
# Makes the screenshots of the manual (resources/manual/images/) from the real program under a
# virtual X server, one per interface language, so they can be remade whenever the window
# changes. Needs Xvfb (package xvfb), xdotool and ImageMagick's import (packages xdotool,
# imagemagick).
#
#   bash tools/make_manual_screenshots.sh [MELVORA] [DISPLAY]
#       MELVORA: the program (default build/release/melvora); DISPLAY: a free X display
#       number (default :99)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
melvora="$(realpath "${1:-$root/build/release/melvora}")"
display="${2:-:99}"
out="$root/resources/manual/images"

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x960x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done

mkdir -p "$out"
for lang in ja en; do
    # Fresh per-user settings and runtime folder: the default sound output, no recovery file,
    # no lock of a running copy. The audio goes to a file, so no sound device is needed.
    mkdir -p "$work/$lang/config" "$work/$lang/runtime" "$work/$lang/state"
    chmod 700 "$work/$lang/runtime"
    DISPLAY="$display" XDG_CONFIG_HOME="$work/$lang/config" XDG_RUNTIME_DIR="$work/$lang/runtime" \
        XDG_STATE_HOME="$work/$lang/state" \
        "$melvora" --lang "$lang" --audio-file "$work/$lang/audio.wav" \
        "$root/resources/sample_song.mvr" >/dev/null 2>&1 &
    app_pid=$!
    window="$(DISPLAY="$display" timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" \
        --class melvora | head -n 1)"
    # Let the first paints settle before the picture is taken.
    sleep 2
    DISPLAY="$display" import -window "$window" "$out/main-$lang.png"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    echo "$out/main-$lang.png"
done
