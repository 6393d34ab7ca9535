#!/usr/bin/env bash
# Start-up time of melvora: from launch to the main window shown and painted, under Xvfb, with
# the small General MIDI SoundFont and the synthesizer writing to a WAV file (no sound card
# needed). Target: 500 ms or less.
#
#   bash bench/startup_time.sh [MELVORA_BINARY] [RUNS]
#
# The program prints the wall-clock time at which its window has been shown (--quit-when-shown)
# and quits; the script takes the launch time just before starting it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root/build/release/melvora}"
runs="${2:-10}"
soundfont="/usr/share/sounds/sf2/TimGM6mb.sf2"

[ -x "$binary" ] || { echo "no melvora binary at $binary (build it first)" >&2; exit 2; }
[ -r "$soundfont" ] || { echo "the small SoundFont $soundfont is missing (timgm6mb-soundfont)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (xvfb)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"

# One Xvfb for all runs, so that only the program's own start-up is measured.
export MELVORA_BENCH_BINARY="$binary" MELVORA_BENCH_RUNS="$runs" MELVORA_BENCH_SF="$soundfont"
export MELVORA_BENCH_WORK="$work"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    # A private runtime folder: the single-instance lock of a running copy does not interfere.
    export XDG_RUNTIME_DIR="$MELVORA_BENCH_WORK"
    export QT_QPA_PLATFORM=xcb
    for i in $(seq 0 "$MELVORA_BENCH_RUNS"); do
        start=$(date +%s%N)
        line=$("$MELVORA_BENCH_BINARY" --soundfont "$MELVORA_BENCH_SF" \
            --audio-file "$MELVORA_BENCH_WORK/out.wav" --quit-when-shown 2>/dev/null |
            grep "^shown " || true)
        [ -n "$line" ] || { echo "run $i: the window was not shown" >&2; exit 1; }
        shown=${line#shown }
        # The first run only warms the caches.
        [ "$i" -eq 0 ] || echo $(( (shown - start) / 1000 ))
    done
' >"$work/times"

sort -n "$work/times" | awk -v runs="$runs" '
    { t[NR] = $1 / 1000.0 }
    END {
        median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "melvora start-up (launch to main window shown), %d runs under Xvfb:\n", NR
        printf "  min %.1f ms   median %.1f ms   max %.1f ms   (target <= 500 ms)\n",
            t[1], median, t[NR]
    }'
