#!/usr/bin/env bash
# Start-up of melvora beside a bare Qt 6 main window (bench/bare_window), measured in one
# interleaved run under Xvfb: launch to the main window shown and painted, the processor time
# until then and the peak memory until then. Three programs take turns in every round:
#
#   melvora with the default SoundFont (the first one of the usual search: the 148 MB FluidR3
#     set where fluid-soundfont-gm is installed, else the small TimGM6mb),
#   melvora with the small TimGM6mb SoundFont (--soundfont),
#   the bare Qt window.
#
# Then the command-line tools: the processor time of a whole `melvora --import` of a one-page
# score, and of --export-midi, --suggest-fingering and --version. Targets: melvora (default SoundFont) <= 1.3 x the bare window; --import <= 25 ms CPU.
#
#   bash bench/startup_time.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR holds melvora and bench/bare_window (default build/rel); ROUNDS defaults to 7. The
# synthesizer writes to a WAV file (--audio-file), so no sound card is needed.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/rel}"
rounds="${2:-7}"
binary="$build/melvora"
bare="$build/bench/bare_window"
small="/usr/share/sounds/sf2/TimGM6mb.sf2"
score="$root/tests/data/import/piano.musicxml"

[ -x "$binary" ] || { echo "no melvora binary at $binary (build it first)" >&2; exit 2; }
[ -x "$bare" ] || { echo "no bare window at $bare (build the bare_window target)" >&2; exit 2; }
[ -r "$small" ] || { echo "the small SoundFont $small is missing (timgm6mb-soundfont)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (xvfb)" >&2; exit 2; }

default_sf="$(XDG_CONFIG_HOME=/nonexistent "$binary" --list-midi-outputs 2>/dev/null |
    sed -n 's/^ *SoundFont: \(\/.*\)$/\1/p' | head -n 1)"
if [ -n "$default_sf" ]; then
    default_sf="$(readlink -f "$default_sf") ($(( $(stat -L -c %s "$default_sf") / 1000000 )) MB)"
else
    default_sf="(none found)"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"

# One Xvfb for all runs, so that only the programs' own start-up is measured. Private runtime,
# settings and state folders: a running copy and the user's remembered choices do not
# interfere.
export MELVORA_BENCH_BINARY="$binary" MELVORA_BENCH_BARE="$bare" MELVORA_BENCH_SMALL="$small"
export MELVORA_BENCH_ROUNDS="$rounds" MELVORA_BENCH_WORK="$work"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    export XDG_RUNTIME_DIR="$MELVORA_BENCH_WORK" XDG_CONFIG_HOME="$MELVORA_BENCH_WORK/config" \
        XDG_STATE_HOME="$MELVORA_BENCH_WORK/state"
    export QT_QPA_PLATFORM=xcb
    wav="$MELVORA_BENCH_WORK/out.wav"
    run() { # name command...: one launch, one line "name ms cpu_ms rss_kb"
        local name=$1; shift
        local start line shown cpu rss
        start=$(date +%s%N)
        line=$("$@" 2>/dev/null | grep "^shown " || true)
        [ -n "$line" ] || { echo "$name: the window was not shown" >&2; exit 1; }
        read -r _ shown _ cpu _ rss <<<"$line"
        echo "$name $(( (shown - start) / 1000 )) $cpu $rss"
    }
    # Round 0 only warms the caches.
    for i in $(seq 0 "$MELVORA_BENCH_ROUNDS"); do
        {
            run default "$MELVORA_BENCH_BINARY" --audio-file "$wav" --quit-when-shown
            run small "$MELVORA_BENCH_BINARY" --soundfont "$MELVORA_BENCH_SMALL" \
                --audio-file "$wav" --quit-when-shown
            run bare "$MELVORA_BENCH_BARE"
        } | { [ "$i" -eq 0 ] && cat >/dev/null || cat; }
    done
' >"$work/times"

median() { # name column: the median of that column over the rounds of that program
    awk -v name="$1" -v col="$2" '$1 == name { print $col }' "$work/times" | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bare_ms=$(median bare 2)
printf "Start-up, launch to painted main window: %d interleaved rounds under Xvfb (medians)\n" \
    "$rounds"
printf "  %-44s %10s %10s %12s %10s\n" program "painted" "CPU" "peak memory" "x bare"
for name in default small bare; do
    case $name in
    default) label="melvora, default SoundFont" ;;
    small) label="melvora, TimGM6mb SoundFont" ;;
    bare) label="a bare Qt 6 main window" ;;
    esac
    ms=$(median $name 2)
    awk -v l="$label" -v ms="$ms" -v cpu="$(median $name 3)" -v rss="$(median $name 4)" \
        -v bare="$bare_ms" 'BEGIN {
            printf "  %-44s %7.1f ms %7.1f ms %9.1f MB %9.2fx\n", l, ms / 1000, cpu / 1000,
                rss / 1024, ms / bare }'
done
echo "  default SoundFont: $default_sf"
echo "  target: melvora with the default SoundFont <= 1.30 x the bare window"

# The command-line tools: processor time of whole runs (user + system), median of the rounds:
# --import of a one-page score, then --export-midi and --suggest-fingering of the song it gave.
if [ -r "$score" ]; then
    TIMEFORMAT="%3U %3S"
    "$binary" --import "$score" "$work/score.mvr" >/dev/null 2>&1
    tool_cpu() { # label command...: the median processor time of ROUNDS runs
        local label=$1; shift
        for i in $(seq 0 "$rounds"); do
            { time "$@" >/dev/null 2>&1; } 2>&1 |
                awk -v i="$i" 'i > 0 { printf "%d\n", ($1 + $2) * 1000 }'
        done | sort -n | awk -v l="$label" '{ v[NR] = $1 } END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%-48s %3d ms CPU, whole process (median of %d)\n", l, m, NR }'
    }
    echo "Command-line tools (target: --import of a one-page score <= 25 ms CPU):"
    tool_cpu "  melvora --import SCORE OUT.mvr" "$binary" --import "$score" "$work/out.mvr"
    tool_cpu "  melvora --export-midi SONG OUT.mid" "$binary" --export-midi "$work/score.mvr" \
        "$work/out.mid"
    tool_cpu "  melvora --suggest-fingering SONG OUT.mvr" "$binary" --suggest-fingering \
        "$work/score.mvr" "$work/out.mvr"
    tool_cpu "  melvora --version" "$binary" --version
fi
