#!/usr/bin/env bash
# Peak memory of the program with a song of 100,000 notes open (target: 100 MB or less): the
# score is written here as MusicXML (10,000 measures of 4/4, eight right-hand eighths and two
# left-hand halves each), made a song file by `melvora --import`, and opened and played for 10 s
# by bench/gui_playback_cpu (the real frame, view, sequencer and synthesizer writing a WAV file)
# under Xvfb, with the default SoundFont and with TimGM6mb. Median of ROUNDS runs of each.
#
#   bash bench/big_song_memory.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/rel}"
rounds="${2:-3}"
binary="$build/melvora"
small="/usr/share/sounds/sf2/TimGM6mb.sf2"
[ -x "$binary" ] || { echo "no melvora binary at $binary (build it first)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (xvfb)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

awk 'BEGIN {
    split("C D E F G A B", steps, " ")
    printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">"
    printf "<part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part>"
    printf "</part-list><part id=\"P1\">\n"
    for (m = 1; m <= 10000; ++m) {
        printf "<measure number=\"%d\">", m
        if (m == 1)
            printf "<attributes><divisions>2</divisions><time><beats>4</beats>" \
                   "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\">" \
                   "<sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign>" \
                   "<line>4</line></clef></attributes>"
        for (i = 0; i < 8; ++i)
            printf "<note><pitch><step>%s</step><octave>4</octave></pitch><duration>1</duration>" \
                   "<voice>1</voice><type>eighth</type><staff>1</staff></note>", steps[(m + i) % 7 + 1]
        printf "<backup><duration>8</duration></backup>"
        for (i = 0; i < 2; ++i)
            printf "<note><pitch><step>%s</step><octave>2</octave></pitch><duration>4</duration>" \
                   "<voice>5</voice><type>half</type><staff>2</staff></note>", steps[(m + 3 * i) % 7 + 1]
        printf "</measure>\n"
    }
    printf "</part></score-partwise>\n"
}' >"$work/big.musicxml"
"$binary" --import "$work/big.musicxml" "$work/big.mvr" | head -n 1

player="$build/bench/gui_playback_cpu"
[ -x "$player" ] || { echo "no $player (build the gui_playback_cpu target)" >&2; exit 2; }
export MELVORA_BENCH_PLAYER="$player" MELVORA_BENCH_SMALL="$small" MELVORA_BENCH_WORK="$work"
export MELVORA_BENCH_ROUNDS="$rounds"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    export QT_QPA_PLATFORM=xcb
    wav="$MELVORA_BENCH_WORK/out.wav"
    for i in $(seq 1 "$MELVORA_BENCH_ROUNDS"); do
        for sf in default small; do
            font=""; [ $sf = small ] && font="$MELVORA_BENCH_SMALL"
            mb=$("$MELVORA_BENCH_PLAYER" "$wav" "$font" "$MELVORA_BENCH_WORK/big.mvr" 10 |
                sed -n "s/^peak memory \([0-9.]*\) MB.*/\1/p")
            echo "$sf $mb"
        done
    done
' >"$work/peaks"

printf "Peak memory with the song of 100,000 notes open, 10 s of it played (median of %d runs)\n" \
    "$rounds"
for sf in default small; do
    awk -v f=$sf '$1 == f { print $2 }' "$work/peaks" | sort -n | awk -v f=$sf '
        { v[NR] = $1 } END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "  %-8s SoundFont %7.1f MB\n", f, m }'
done
echo "  default SoundFont: $(readlink -f /usr/share/sounds/sf2/default-GM.sf2 2>/dev/null || echo none)"
echo "  target: 100 MB"
