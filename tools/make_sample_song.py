#!/usr/bin/env python3
"""Writes the built-in sample song, resources/sample_song.mvr.

The piece is the Minuet in G major from the 1725 notebook for Anna Magdalena
Bach (BWV Anh. 114, now credited to Christian Petzold, 1677-1733), after the
Bach-Gesellschaft text: 32 measures in 3/4, one sharp, right hand in the treble
staff, left hand in the bass staff, every note with a finger. Ornaments
(mordents, the appoggiatura of measure 8) are left out; repeats are written once.

Usage: python3 tools/make_sample_song.py [OUT]   (default: resources/sample_song.mvr)
The note total printed at the end is the constant the program checks the
sample against (SAMPLE_SONG_NOTE_COUNT in document/SampleSong.h).
"""
import os
import struct
import sys

HEADER = b"MVRA-SoundFileVersion1.00"
TEMPO = 110
PROGRAM = 0  # acoustic grand piano
BEAT_UNIT, BEAT_COUNT = 4, 3
KEY_KIND, KEY_COUNT = 1, 1  # one sharp
CLEF = 0  # treble above, bass below

# Note lengths in ticks (72 to the quarter note).
Q, E, H, DH = 72, 36, 144, 216

# Each measure: (right hand, left hand). A voice is a list of events
# (pitch name(s), length, finger(s)); "r" is a rest. A tuple of names is a
# chord with one finger per name. A measure may instead give explicit notes as
# ("@", onset, name, length, finger) for overlapping voices.
RH = 0
LH = 1

MEASURES = [
    # 1
    ([("D5", Q, 5), ("G4", E, 1), ("A4", E, 2), ("B4", E, 3), ("C5", E, 4)],
     [(("G3", "B3", "D4"), H, (5, 3, 1)), ("A3", Q, 4)]),
    ([("D5", Q, 5), ("G4", Q, 1), ("G4", Q, 1)],
     [("B3", DH, 3)]),
    ([("E5", Q, 3), ("C5", E, 1), ("D5", E, 2), ("E5", E, 3), ("F#5", E, 4)],
     [("C4", DH, 2)]),
    ([("G5", Q, 5), ("G4", Q, 1), ("G4", Q, 1)],
     [("B3", DH, 3)]),
    # 5
    ([("C5", Q, 4), ("D5", E, 5), ("C5", E, 4), ("B4", E, 3), ("A4", E, 2)],
     [("A3", DH, 4)]),
    ([("B4", Q, 3), ("C5", E, 4), ("B4", E, 3), ("A4", E, 2), ("G4", E, 1)],
     [("G3", DH, 5)]),
    ([("F#4", Q, 2), ("G4", E, 1), ("A4", E, 2), ("B4", E, 3), ("G4", E, 1)],
     [("D4", Q, 1), ("B3", Q, 3), ("G3", Q, 5)]),
    ([("A4", DH, 2)],
     [("D4", Q, 1), ("D3", E, 5), ("C4", E, 1), ("B3", E, 2), ("A3", E, 3)]),
    # 9
    ([("D5", Q, 5), ("G4", E, 1), ("A4", E, 2), ("B4", E, 3), ("C5", E, 4)],
     [("B3", H, 2), ("A3", Q, 3)]),
    ([("D5", Q, 5), ("G4", Q, 1), ("G4", Q, 1)],
     [("G3", Q, 5), ("B3", Q, 3), ("G3", Q, 5)]),
    ([("E5", Q, 3), ("C5", E, 1), ("D5", E, 2), ("E5", E, 3), ("F#5", E, 4)],
     [("C4", DH, 1)]),
    ([("G5", Q, 5), ("G4", Q, 1), ("G4", Q, 1)],
     [("B3", Q, 2), ("C4", E, 1), ("B3", E, 2), ("A3", E, 3), ("G3", E, 4)]),
    # 13
    ([("C5", Q, 4), ("D5", E, 5), ("C5", E, 4), ("B4", E, 3), ("A4", E, 2)],
     [("A3", H, 3), ("F#3", Q, 5)]),
    ([("B4", Q, 3), ("C5", E, 4), ("B4", E, 3), ("A4", E, 2), ("G4", E, 1)],
     [("G3", H, 5), ("B3", Q, 3)]),
    ([("A4", Q, 3), ("B4", E, 4), ("A4", E, 3), ("G4", E, 2), ("F#4", E, 1)],
     [("C4", Q, 2), ("D4", Q, 1), ("D3", Q, 5)]),
    ([("G4", DH, 2)],
     [("G3", H, 1), ("G2", Q, 5)]),
    # 17
    ([("B5", Q, 5), ("G5", E, 3), ("A5", E, 4), ("B5", E, 5), ("G5", E, 3)],
     [("G3", DH, 1)]),
    ([("A5", Q, 5), ("D5", E, 1), ("E5", E, 2), ("F#5", E, 3), ("D5", E, 1)],
     [("F#3", DH, 2)]),
    ([("G5", Q, 4), ("E5", E, 2), ("F#5", E, 3), ("G5", E, 4), ("D5", E, 1)],
     [("E3", Q, 3), ("G3", Q, 1), ("E3", Q, 3)]),
    ([("C#5", Q, 3), ("B4", E, 2), ("C#5", E, 3), ("A4", Q, 1)],
     [("A3", H, 1), ("A2", Q, 5)]),
    # 21
    ([("A4", E, 1), ("B4", E, 2), ("C#5", E, 3), ("D5", E, 1), ("E5", E, 2), ("F#5", E, 3)],
     [("A3", DH, 1)]),
    ([("G5", Q, 4), ("F#5", Q, 3), ("E5", Q, 2)],
     [("B3", Q, 3), ("D4", Q, 1), ("C#4", Q, 2)]),
    ([("F#5", Q, 3), ("A4", Q, 1), ("C#5", Q, 3)],
     [("D4", Q, 1), ("F#3", Q, 4), ("A3", Q, 2)]),
    ([("D5", DH, 4)],
     [("D4", Q, 1), ("D3", Q, 5), ("C4", Q, 1, "natural")]),
    # 25
    ([("D5", Q, 5), ("G4", E, 2), ("F#4", E, 1), ("G4", Q, 2)],
     [("@", 0, "B3", H, 2), ("@", Q, "D4", H, 1), ("@", H, "B3", Q, 2)]),
    ([("E5", Q, 5), ("G4", E, 2), ("F#4", E, 1), ("G4", Q, 2)],
     [("@", 0, "C4", H, 2), ("@", Q, "E4", H, 1), ("@", H, "C4", Q, 2)]),
    ([("D5", Q, 5), ("C5", Q, 4), ("B4", Q, 3)],
     [("B3", Q, 3), ("A3", Q, 4), ("G3", Q, 5)]),
    ([("A4", E, 2), ("G4", E, 1), ("F#4", E, 3), ("G4", E, 4), ("A4", Q, 5)],
     [("D4", H, 1), ("r", Q)]),
    # 29
    ([("D4", E, 1), ("E4", E, 2), ("F#4", E, 3), ("G4", E, 1), ("A4", E, 2), ("B4", E, 3)],
     [("@", 0, "D3", DH, 5), ("@", H, "F#3", Q, 3)]),
    ([("C5", Q, 4), ("B4", Q, 3), ("A4", Q, 2)],
     [("E3", Q, 4), ("G3", Q, 2), ("F#3", Q, 3)]),
    ([("B4", E, 3), ("D5", E, 5), ("G4", Q, 1), ("F#4", Q, 2)],
     [("G3", Q, 1), ("B2", Q, 5), ("D3", Q, 3)]),
    ([(("B3", "D4", "G4"), DH, (1, 2, 5))],
     [("G3", Q, 1), ("D3", Q, 2), ("G2", Q, 5)]),
]

LETTERS = "CDEFGAB"
LETTER_PC = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

# The white keys from D7 downwards: entry i of the program's step table.
STEP_PITCH = []
_p = 98
while len(STEP_PITCH) < 46:
    if _p % 12 in (0, 2, 4, 5, 7, 9, 11):
        STEP_PITCH.append(_p)
    _p -= 1

SHARP_ORDER = "FCGDAEB"


def parse_name(name):
    letter, rest = name[0], name[1:]
    alter = 0
    while rest and rest[0] in "#b":
        alter += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    white = (octave + 1) * 12 + LETTER_PC[letter]
    return letter, alter, white


def key_alteration(letter):
    if KEY_KIND == 1 and letter in SHARP_ORDER[:KEY_COUNT]:
        return 1
    return 0


def derive_pitch(staff_y, accidental, cells):
    """The program's pitch rule for clef pair 0, used to check every note."""
    s = staff_y // 10
    if s > 28:
        s -= 12
    base = STEP_PITCH[s]
    letter = LETTERS[[0, 2, 4, 5, 7, 9, 11].index(base % 12)]
    key = (base // 12 - 1, letter)
    cell = cells.get(key, key_alteration(letter))
    if accidental == 1 and cell <= 0:
        cell += 1
    elif accidental == -1 and cell >= 0:
        cell -= 1
    elif accidental == 10:
        cell += -1 if cell > 0 else (1 if cell < 0 else 0)
    cells[key] = cell
    return base + cell


def make_note(onset, name, length, finger, hand, natural=False):
    letter, alter, white = parse_name(name)
    index = STEP_PITCH.index(white)
    staff_y = index * 10 if hand == RH else (index + 12) * 10
    assert (staff_y // 10 > 28) == (hand == LH), name
    accidental = 0
    if alter != key_alteration(letter):
        accidental = {1: 1, -1: -1, 0: 10}[alter]
    elif natural:
        accidental = 10  # courtesy natural as in the source
    return {"onset": onset, "pitch": white + alter, "length": length, "staffY": staff_y,
            "hand": hand, "finger": finger, "accidental": accidental}


def voice_notes(events, hand):
    notes, t = [], 0
    for ev in events:
        if ev[0] == "@":
            _, onset, name, length, finger = ev
            notes.append(make_note(onset, name, length, finger, hand))
            continue
        names, length = ev[0], ev[1]
        if names != "r":
            if isinstance(names, tuple):
                for n, f in zip(names, ev[2]):
                    notes.append(make_note(t, n, length, f, hand))
            else:
                natural = len(ev) > 3 and ev[3] == "natural"
                notes.append(make_note(t, names, length, ev[2], hand, natural))
        t += length
    return notes


def build():
    measure_len = 288 // BEAT_UNIT * BEAT_COUNT
    measures = []
    for number, (rh, lh) in enumerate(MEASURES, start=1):
        notes = voice_notes(rh, RH) + voice_notes(lh, LH)
        for n in notes:
            assert 1 <= n["finger"] <= 5 and n["onset"] + n["length"] <= measure_len, number
        # Every voice fills the measure.
        for hand in (RH, LH):
            end = max(n["onset"] + n["length"] for n in notes if n["hand"] == hand)
            assert end == measure_len or (number == 28 and hand == LH), (number, hand)
        # Accidentals act in onset order, lower staff positions first at equal onsets.
        cells = {}
        for n in sorted(notes, key=lambda n: (n["onset"], -n["staffY"])):
            assert derive_pitch(n["staffY"], n["accidental"], cells) == n["pitch"], (number, n)
        notes.sort(key=lambda n: (n["onset"], n["pitch"]))
        measures.append((number, notes))
    return measures


def write(path, measures):
    out = bytearray()
    out += bytes([len(HEADER)]) + HEADER
    out += struct.pack("<iiii", TEMPO, PROGRAM, 0, len(measures))
    play_index = 0
    for number, notes in measures:
        out += struct.pack("<ibbbbBi", number, BEAT_UNIT, BEAT_COUNT, KEY_KIND, KEY_COUNT, CLEF,
                           len(notes))
        for n in notes:
            out += struct.pack("<ibhhhBBbbbBBbb", play_index, n["pitch"], n["length"], n["onset"],
                               n["staffY"], n["hand"], n["finger"], 0, 0, -1, 255, 255, -1,
                               n["accidental"])
            play_index += 1
    with open(path, "wb") as f:
        f.write(out)
    return play_index, len(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "sample_song.mvr")
    measures = build()
    total, size = write(path, measures)
    print(f"{path}: {len(measures)} measures, {total} notes, {size} bytes")


if __name__ == "__main__":
    main()
