#!/usr/bin/env bash
# CPU of the whole program while it plays the built-in sample song with the keyboard shown:
# runs bench/gui_playback_cpu (the real frame, view, sequencer and synthesizer, its audio
# written to a WAV file) under Xvfb and prints the process's CPU time over the playing time.
# Target: 5 % of one core or less.
#
#   bash bench/playback_cpu.sh [GUI_PLAYBACK_CPU_BINARY]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root/build/release-tests/bench/gui_playback_cpu}"

[ -x "$binary" ] || { echo "no benchmark binary at $binary (build gui_playback_cpu first)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (xvfb)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"

export MELVORA_BENCH_BINARY="$binary" MELVORA_BENCH_WORK="$work"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    # A private runtime folder, settings and state: a running copy and its choices do not
    # interfere.
    export XDG_RUNTIME_DIR="$MELVORA_BENCH_WORK" XDG_CONFIG_HOME="$MELVORA_BENCH_WORK/config" \
        XDG_STATE_HOME="$MELVORA_BENCH_WORK/state"
    export QT_QPA_PLATFORM=xcb
    "$MELVORA_BENCH_BINARY" "$MELVORA_BENCH_WORK/out.wav"
'
