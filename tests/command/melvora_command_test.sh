#!/usr/bin/env bash
# The melvora command as a user runs it: the song tools answer in the program made of the core
# alone, in the remembered language; every other command line reaches the window program
# unchanged; without the window program the command says which program it could not start.
#
#   bash melvora_command_test.sh MELVORA TEST_DATA
set -euo pipefail
melvora="$1"
data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" XDG_STATE_HOME="$work/state"
mkdir -p "$XDG_CONFIG_HOME/Melvora"
printf '[view]\nlanguage=en\n' >"$XDG_CONFIG_HOME/Melvora/Melvora.conf"
fail() { echo "FAILED: $*" >&2; exit 1; }

out="$("$melvora" --import "$data/import/piano.musicxml" "$work/piano.mvr")"
grep -q "Saved to $work/piano.mvr." <<<"$out" || fail "--import said: $out"
[ -s "$work/piano.mvr" ] || fail "--import wrote no song"
"$melvora" --lang ja --export-midi "$work/piano.mvr" "$work/piano.mid"
[ "$(head -c 4 "$work/piano.mid")" = MThd ] || fail "--export-midi wrote no MIDI file"

# --list-midi-outputs is the window program's: its listing shows that it was reached.
out="$("$melvora" --list-midi-outputs --midi-out synth)"
grep -q "synth  Embedded synthesizer (FluidSynth)  \[selected\]" <<<"$out" ||
    fail "--list-midi-outputs said: $out"

cp "$melvora" "$work/melvora"
if err="$("$work/melvora" --list-midi-outputs 2>&1)"; then fail "ran without the window program"; fi
grep -q "Cannot start the window program .*melvora-window" <<<"$err" || fail "said: $err"
